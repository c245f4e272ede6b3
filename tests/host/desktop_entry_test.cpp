/*
 * Checks the text of desktop entry files at three levels: the quoting of one Exec argument, the
 * escaping of a whole value as it is written and read back, and the finished entry that registers
 * the app for its link scheme. An Exec value passes through two layers, argument quoting first and
 * string escaping second, and reading a key undoes only the second.
 */
#include "host/app_desktop_entry.h"
#include "host/desktop_entry.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace halvestra;

TEST(DesktopEntry, ExecArgumentsAreQuotedOnlyWhereTheRulesAskForIt)
{
    struct Case
    {
        QString argument;
        QString written;
    };
    // A space, an apostrophe or an empty argument brings quotes; inside them a double quote,
    // backquote, dollar sign or backslash also gets a backslash. A percent sign is doubled but
    // needs no quotes by itself, so 100% becomes 100%% bare.
    const Case cases[] = {
        {"/opt/halvestra/halvestra", "/opt/halvestra/halvestra"},
        {"/home/a b/halvestra", "\"/home/a b/halvestra\""},
        {"/tmp/it's", "\"/tmp/it's\""},
        {"/tmp/$HOME/x", "\"/tmp/\\$HOME/x\""},
        {"/tmp/a\"b", "\"/tmp/a\\\"b\""},
        {"/tmp/a`b`", "\"/tmp/a\\`b\\`\""},
        {"/tmp/back\\slash", "\"/tmp/back\\\\slash\""},
        {"/tmp/100%", "/tmp/100%%"},
        {"/tmp/50% off", "\"/tmp/50%% off\""},
        {"", "\"\""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(desktopExecArgument(c.argument), c.written) << c.argument.toStdString();
}

TEST(DesktopEntry, ValuesAreEscapedAndReadBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("nested/x.desktop");
    const QString exec = desktopExecArgument("/home/a b/back\\slash") + " --background";
    // The "nested" folder does not exist yet, so the write has to create it.
    ASSERT_TRUE(writeDesktopEntry(path, {{"Type", "Application"}, {"Exec", exec}}));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The string escape doubles the backslash the Exec quoting already doubled.
    EXPECT_EQ(file.readAll(), QByteArray("[Desktop Entry]\nType=Application\nExec=\"/home/a "
                                         "b/back\\\\\\\\slash\" --background\n"));
    EXPECT_EQ(readDesktopEntryKey(path, "Exec"), exec);
    EXPECT_EQ(readDesktopEntryKey(path, "Missing"), QString());
    EXPECT_FALSE(writeDesktopEntry("/proc/no/such/place.desktop", {{"Type", "Application"}}));
}

TEST(DesktopEntry, TheAppEntryOpensHalvestraLinks)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("applications/io.tamor.halvestra.desktop");
    ASSERT_TRUE(installAppDesktopEntry("/opt/My Apps/halvestra", path));
    // The %u stands outside the quotes and with a single percent sign: it is the field code the
    // launcher replaces with the link, so it must not go through argument quoting.
    EXPECT_EQ(readDesktopEntryKey(path, "Exec"), "\"/opt/My Apps/halvestra\" %u");
    EXPECT_EQ(readDesktopEntryKey(path, "MimeType"), "x-scheme-handler/halvestra;");
    const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
    if (validator.isEmpty())
        GTEST_SKIP() << "desktop-file-validate (desktop-file-utils) is not installed";
    QProcess validate;
    validate.start(validator, {path});
    ASSERT_TRUE(validate.waitForFinished(10000));
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString();
}
