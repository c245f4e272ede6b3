/*
 * Covers starting the application at login through a desktop entry in the autostart directory. The
 * first test switches it on and off through the channel and reads the resulting file, so it needs
 * the shared private session. The other two work on the entry code directly, one with a file in a
 * temporary directory and one with plain strings.
 */
#include "host_channel_fixture.h"

#include "host/autostart_entry.h"
#include "host/desktop_entry.h"

#include "support/desktop_session/desktop_session_environment.h"
#include "support/run_sync.h"

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

// Gives an empty string when the entry cannot be opened, so a missing file fails the check on its
// text.
QString entryText()
{
    QFile file(AutostartEntry().path());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TEST(LaunchAtLogin, TheAutostartEntryComesAndGoesThroughTheChannel)
{
    REQUIRE_DESKTOP_SESSION();
    HostChannel channel(DesktopSessionEnvironment::session()->bus());
    EXPECT_EQ(runSync(channel.library.launchAtLogin()), false);
    EXPECT_TRUE(runSync(channel.library.setLaunchAtLogin(true)));
    EXPECT_TRUE(runSync(channel.library.setLaunchAtLogin(true))); // twice: still one entry
    EXPECT_EQ(runSync(channel.library.launchAtLogin()), true);
    EXPECT_EQ(AutostartEntry().path(),
              QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                  "/autostart/io.tamor.halvestra.desktop");
    // The newlines at both ends make this match a complete line, so a further argument after
    // --background would fail it.
    EXPECT_TRUE(entryText().contains(
        "\nExec=" + desktopExecArgument(QCoreApplication::applicationFilePath()) +
        " --background\n"));
    EXPECT_TRUE(runSync(channel.library.setLaunchAtLogin(false)));
    EXPECT_EQ(runSync(channel.library.launchAtLogin()), false);
    EXPECT_TRUE(runSync(channel.library.setLaunchAtLogin(false))); // nothing to remove
}

TEST(LaunchAtLogin, AnEntrySwitchedOffDoesNotCount)
{
    QTemporaryDir dir;
    // The directory "a" does not exist yet, so registering has to create it as well as the file.
    const AutostartEntry entry(dir.filePath("a/b.desktop"));
    ASSERT_TRUE(entry.setRegistered(true, "/opt/halvestra/halvestra"));
    EXPECT_TRUE(entry.isRegistered());
    for (const auto &[key, value] :
         {std::pair{"Hidden", "true"}, std::pair{"X-GNOME-Autostart-enabled", "false"}}) {
        // The file stays in place in both rounds, so the answer has to come from its content and
        // not from its mere existence.
        ASSERT_TRUE(writeDesktopEntry(entry.path(), {{"Type", "Application"}, {key, value}}));
        EXPECT_FALSE(entry.isRegistered()) << key;
    }
}

// The session launcher reads the Exec line without a shell: reserved characters are quoted and
// escaped, and a percent sign is never read as a field code.
TEST(LaunchAtLogin, ExecArgumentsAreQuotedAndEscaped)
{
    // Quotes appear only where a character calls for them: the space in /home/a b/app is enough,
    // while /x/100% just has its percent sign doubled and stays unquoted.
    const struct
    {
        const char *argument;
        const char *written;
    } cases[] = {
        {"/opt/halvestra/halvestra", "/opt/halvestra/halvestra"},
        {"/home/a b/app", R"("/home/a b/app")"},
        {"/x/\"q\"", R"("/x/\"q\"")"},
        {"/x/$HOME`id`", R"("/x/\$HOME\`id\`")"},
        {"/x/back\\slash", R"("/x/back\\slash")"},
        {"/x/100%", "/x/100%%"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(desktopExecArgument(QString::fromUtf8(c.argument)), QString::fromUtf8(c.written))
            << c.argument;
}

} // namespace
