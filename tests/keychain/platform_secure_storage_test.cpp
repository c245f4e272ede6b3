#include "platform/keychain/platform_secure_key_value_storage.h"

#include "support/run_sync.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QProcessEnvironment>
#include <QUuid>

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

// A service name of its own so a run never touches the app's real entries.
QString testService()
{
    return QStringLiteral("io.tamor.halvestra.test-") + QUuid::createUuid().toString(QUuid::Id128);
}

bool secretServiceExpected()
{
    return qEnvironmentVariableIsSet("HALVESTRA_IN_TEST_ENV") &&
           qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS");
}

// Runs under the test environment's D-Bus session with an unlocked gnome-keyring.
TEST(PlatformSecureStorage, WritesReadsAndDeletesThroughTheSecretService)
{
    if (!secretServiceExpected())
        GTEST_SKIP() << "needs scripts/test-env.sh (D-Bus session with gnome-keyring)";
    PlatformSecureKeyValueStorage storage(testService());
    const QString key = QStringLiteral("halvestra.session.access_token");
    const QString value = QStringLiteral("tøken\nwith lines ✓");

    EXPECT_EQ(runSync(storage.read(key)), std::nullopt);
    runSync(storage.write(key, value));
    EXPECT_EQ(runSync(storage.read(key)), value);
    runSync(storage.write(key, QStringLiteral("replaced")));
    EXPECT_EQ(runSync(storage.read(key)), QStringLiteral("replaced"));
    runSync(storage.remove(key));
    EXPECT_EQ(runSync(storage.read(key)), std::nullopt);
    // Deleting an absent key is no error.
    EXPECT_NO_THROW(runSync(storage.remove(key)));

    // Another service sees nothing of this one.
    runSync(storage.write(key, value));
    PlatformSecureKeyValueStorage other(testService());
    EXPECT_EQ(runSync(other.read(key)), std::nullopt);
    runSync(storage.remove(key));
}

// The same calls with no secret service reachable, in a child process whose session bus
// address points nowhere: reads fail as unavailable, writes fail, nothing falls back to a file.
TEST(PlatformSecureStorage, WithoutASecretServiceReadsAndWritesFail)
{
    QProcess child;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/halvestra-no-bus");
    env.remove("DISPLAY"); // no X11 autolaunch of a bus either
    env.insert("HALVESTRA_KEYCHAIN_CHILD", "1");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=PlatformSecureStorageChild.*"});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

TEST(PlatformSecureStorageChild, FailsWithoutASecretService)
{
    if (!qEnvironmentVariableIsSet("HALVESTRA_KEYCHAIN_CHILD"))
        GTEST_SKIP() << "runs only as the child of the test above";
    PlatformSecureKeyValueStorage storage(testService());
    EXPECT_THROW(runSync(storage.read("k")), SecureStorageUnavailableException);
    EXPECT_THROW(runSync(storage.write("k", "secret")), SecureStorageException);
    EXPECT_THROW(runSync(storage.read("k")), SecureStorageUnavailableException);
    // No clear-text copy anywhere in the (isolated) home folder.
    QDirIterator files(QDir::homePath(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    QStringList written;
    while (files.hasNext())
        written << files.next();
    EXPECT_TRUE(written.isEmpty()) << written.join(", ").toStdString();
}

} // namespace
