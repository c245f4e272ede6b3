/*
 * Checks launch at login from the method call down to the desktop entry file on disk. The first
 * test sends calls from the library end of a hub and looks at the file the host end leaves in a
 * temporary folder. The other two use AutostartEntry directly: one for entries that are hidden or
 * cannot be written, one that really starts a program through an entry.
 */
#include "channels/channel_hub.h"
#include "channels/channel_names.h"
#include "channels/method_channel.h"
#include "host/autostart_entry.h"
#include "host/desktop_channel.h"
#include "host/desktop_entry.h"
#include "support/run_sync.h"
#include "support/wait_until.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

struct Host
{
    // Members are initialized in the order they are declared, and the later ones use the earlier:
    // path needs dir, and the channel needs hub, owner and path. Keep that order when adding
    // members.
    QTemporaryDir dir;
    QString path = dir.filePath("autostart/io.tamor.halvestra.desktop");
    ChannelHub hub;
    QObject owner;
    // No window and a bus that is never connected: only launch at login is exercised here.
    DesktopChannel *channel =
        new DesktopChannel(hub.hostEnd(), nullptr, QDBusConnection(QStringLiteral("no-bus")),
                           &owner, AutostartEntry(path));
    MethodChannel library{QString::fromLatin1(desktopChannelName), hub.libraryEnd()};

    // Waits for the reply, so the file can be checked right after a call. An error reply comes out
    // as an exception, which the unknown method below relies on.
    QVariant call(const QString &method, const QVariant &arguments = {})
    {
        return runSync(library.invokeMethod(method, arguments));
    }
};

} // namespace

TEST(DesktopChannelLaunchAtLogin, TheAutostartEntryFollowsTheSwitch)
{
    Host host;
    EXPECT_EQ(host.call("launchAtLogin"), QVariant(false));
    // The returned true says that the request was carried out, not that the switch is now on:
    // switching off below returns true as well.
    EXPECT_EQ(host.call("setLaunchAtLogin", QVariantMap{{"enabled", true}}), QVariant(true));
    ASSERT_TRUE(QFile::exists(host.path));
    // The leading space matters: the flag must be an argument of its own, not the tail of the
    // program path.
    EXPECT_TRUE(readDesktopEntryKey(host.path, "Exec").endsWith(" --background"));
    EXPECT_EQ(host.call("launchAtLogin"), QVariant(true));
    // Twice on leaves one entry; anything but true switches it off.
    EXPECT_EQ(host.call("setLaunchAtLogin", QVariantMap{{"enabled", true}}), QVariant(true));
    EXPECT_EQ(QDir(host.dir.filePath("autostart")).entryList(QDir::Files).size(), 1);
    EXPECT_EQ(host.call("setLaunchAtLogin", QVariantMap{{"enabled", "yes"}}), QVariant(true));
    EXPECT_FALSE(QFile::exists(host.path));
    EXPECT_EQ(host.call("setLaunchAtLogin"), QVariant(true)) << "already gone counts as done";
    EXPECT_EQ(host.call("launchAtLogin"), QVariant(false));
    // The other methods are served beside it; an unknown one is still not implemented.
    EXPECT_EQ(host.call("openFile", QVariantMap{{"path", 7}}), QVariant(false));
    EXPECT_THROW(host.call("noSuchMethod"), MissingPluginException);
}

TEST(DesktopChannelLaunchAtLogin, AnEntrySwitchedOffBySessionSettingsCountsAsOff)
{
    QTemporaryDir dir;
    const AutostartEntry entry(dir.filePath("a.desktop"));
    ASSERT_TRUE(entry.setRegistered(true, "/opt/halvestra/halvestra"));
    EXPECT_TRUE(entry.isRegistered());
    // Overwrites the registered entry with one marked Hidden. The file still exists, so
    // isRegistered() has to look at its content and not just at its presence.
    ASSERT_TRUE(writeDesktopEntry(entry.path(), {{"Type", "Application"}, {"Hidden", "true"}}));
    EXPECT_FALSE(entry.isRegistered());
    // A folder that cannot be made reports the failure.
    const AutostartEntry blocked("/proc/none/autostart/x.desktop");
    // Folders cannot be created under /proc, not even by root, so this fails for whichever user
    // runs the tests.
    EXPECT_FALSE(blocked.setRegistered(true, "/opt/halvestra/halvestra"));
}

// The session starts the entry with a shell-free launcher: a path with spaces still runs.
TEST(DesktopChannelLaunchAtLogin, APathWithSpacesStillStarts)
{
    const QString launcher = QStandardPaths::findExecutable("gio");
    if (launcher.isEmpty())
        GTEST_SKIP() << "gio (libglib2.0-bin) launches desktop entries";
    QTemporaryDir dir;
    const QString program = dir.filePath("my apps/hal vestra's");
    QDir().mkpath(dir.filePath("my apps"));
    const QString marker = dir.filePath("started");
    QFile script(program);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The script writes its arguments to the marker file, which shows both that it ran and what it
    // was given.
    script.write(QByteArray("#!/bin/sh\necho \"$@\" > '") + marker.toUtf8() + "'\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const AutostartEntry entry(dir.filePath("autostart/io.tamor.halvestra.desktop"));
    ASSERT_TRUE(entry.setRegistered(true, program));
    QProcess::execute(launcher, {"launch", entry.path()});
    QFile started(marker);
    // The launcher may return before the script has run, and the shell creates the marker before
    // echo fills it. Waiting for a size above zero covers both gaps.
    ASSERT_TRUE(waitUntil([&] { return started.size() > 0; }));
    ASSERT_TRUE(started.open(QIODevice::ReadOnly));
    EXPECT_EQ(started.readAll().trimmed(), "--background");
}
