/*
 * Checks the two steps behind a device's name: reading PRETTY_HOSTNAME out of a file and cleaning
 * a name, with a fallback. Each test walks a table, and the first rewrites one temporary file per
 * row and reads it back through prettyHostName.
 */
#include "features/auth/account_api.h"
#include "features/auth/account_models.h"
#include "platform/device/machine_info.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

TEST(MachineInfo, ThePrettyHostNameIsReadAsTheShellWouldRead)
{
    // Single quotes keep double quotes as they are, backslashes are undone, and an unquoted #
    // after a space ends the value. A missing or empty key gives an empty name.
    const struct
    {
        const char *file;
        const char *name;
    } cases[] = {
        {"PRETTY_HOSTNAME=\"Anna's laptop\"\n", "Anna's laptop"},
        {"PRETTY_HOSTNAME='Biuro \"A\"'\n", "Biuro \"A\""},
        {"PRETTY_HOSTNAME=Anna\\'s\\ laptop\n", "Anna's laptop"},
        {"PRETTY_HOSTNAME=\"a \\\"b\\\" \\\\ \\$x\"\n", "a \"b\" \\ $x"},
        {"ICON_NAME=computer\nPRETTY_HOSTNAME=\"Łódź\"\nCHASSIS=laptop\n", "Łódź"},
        {"  PRETTY_HOSTNAME=plain # a comment\n", "plain"},
        {"HOSTNAME=other\n", ""},
        {"PRETTY_HOSTNAME=\n", ""},
        {"", ""},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath("machine-info");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.file);
        // Closing flushes QFile's buffer, so the read below sees the whole row.
        file.close();
        EXPECT_EQ(prettyHostName(path), QString::fromUtf8(c.name));
    }
    EXPECT_EQ(prettyHostName(dir.filePath("missing")), QString());
}

TEST(MachineInfo, TheDesktopIdentityHasACleanedName)
{
    // Control characters go but the space stays; 100 letters are cut to 80; when nothing is left,
    // the fallback "Mac" is used.
    const struct
    {
        QString name;
        QString cleaned;
    } cases[] = {
        {QStringLiteral("Anna\u0007 laptop"), QStringLiteral("Anna laptop")},
        {QStringLiteral("\u0007 laptop"), QStringLiteral(" laptop")},
        {QString(100, u'x'), QString(80, u'x')},
        {QStringLiteral("\u0001\u0002"), QStringLiteral("Mac")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(deviceNameOr(c.name, QStringLiteral("Mac")), c.cleaned);
}

} // namespace
