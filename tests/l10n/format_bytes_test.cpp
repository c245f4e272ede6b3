/*
 * Checks formatBytes in English and Polish: units step by 1024 and only the decimal separator
 * differs.
 */
#include "l10n/format_bytes.h"

#include <gtest/gtest.h>

using namespace halvestra;

TEST(FormatBytes, UnitsAndDecimals)
{
    // 1048575 / 1024 is 1023.999, which rounds to "1024 KB" and not "1 MB", because the unit does
    // not move up after rounding.
    const struct
    {
        qint64 bytes;
        const char *en;
        const char *pl;
    } cases[] = {
        {0, "0 B", "0 B"},
        {1023, "1023 B", "1023 B"},
        {1024, "1 KB", "1 KB"},
        {1536, "1.5 KB", "1,5 KB"},
        {10'240, "10 KB", "10 KB"},
        {1'048'575, "1024 KB", "1024 KB"},
        {qint64(1) << 50, "1024 TB", "1024 TB"},
        {268'435'456, "256 MB", "256 MB"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(formatBytes(c.bytes, QStringLiteral("en")), QString::fromLatin1(c.en));
        EXPECT_EQ(formatBytes(c.bytes, QStringLiteral("pl")), QString::fromLatin1(c.pl));
    }
}
