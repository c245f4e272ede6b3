#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Every test binary runs with its own HOME and XDG folders so no test reads or writes the
// developer's real settings, keychain files or caches.
int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/halvestra-test-XXXXXX"));
    if (!qEnvironmentVariableIsSet("HALVESTRA_KEEP_HOME")) {
        const QString root = home.path();
        for (const char *sub : {"config", "data", "cache", "state"})
            QDir(root).mkpath(QString::fromLatin1(sub));
        qputenv("HOME", root.toUtf8());
        qputenv("XDG_CONFIG_HOME", (root + QStringLiteral("/config")).toUtf8());
        qputenv("XDG_DATA_HOME", (root + QStringLiteral("/data")).toUtf8());
        qputenv("XDG_CACHE_HOME", (root + QStringLiteral("/cache")).toUtf8());
        qputenv("XDG_STATE_HOME", (root + QStringLiteral("/state")).toUtf8());
    }

    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("halvestra-tests"));
    QApplication::setApplicationName(QStringLiteral("halvestra-tests"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
