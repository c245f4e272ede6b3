#pragma once

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Gives the test binary its own HOME and XDG folders so no test reads or writes the developer's
// real settings, keychain files or caches, and makes widgets render offscreen by default.
class IsolatedHome
{
public:
    IsolatedHome()
        : m_home(QDir::tempPath() + QStringLiteral("/halvestra-test-XXXXXX"))
    {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        if (qEnvironmentVariableIsSet("HALVESTRA_KEEP_HOME"))
            return;
        const QString root = m_home.path();
        for (const char *sub : {"config", "data", "cache", "state"})
            QDir(root).mkpath(QString::fromLatin1(sub));
        qputenv("HOME", root.toUtf8());
        qputenv("XDG_CONFIG_HOME", (root + QStringLiteral("/config")).toUtf8());
        qputenv("XDG_DATA_HOME", (root + QStringLiteral("/data")).toUtf8());
        qputenv("XDG_CACHE_HOME", (root + QStringLiteral("/cache")).toUtf8());
        qputenv("XDG_STATE_HOME", (root + QStringLiteral("/state")).toUtf8());
    }

private:
    QTemporaryDir m_home;
};

// Runs every test of the binary inside an application object of the given kind.
template<typename Application>
int runIsolatedTests(int argc, char **argv)
{
    IsolatedHome home;
    Application app(argc, argv);
    Application::setOrganizationName(QStringLiteral("halvestra-tests"));
    Application::setApplicationName(QStringLiteral("halvestra-tests"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
