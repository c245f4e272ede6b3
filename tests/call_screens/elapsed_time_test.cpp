// The one call-time format of the status line, the consultation head and the call strip.
#include "features/phone/elapsed_time.h"

#include <gtest/gtest.h>

using namespace halvestra;

TEST(ElapsedTime, MinutesAreNotFoldedIntoHours)
{
    const QDateTime start = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    for (const auto &[seconds, text] : QList<std::pair<qint64, QString>>{{0, "00:00"},
                                                                         {9, "00:09"},
                                                                         {59, "00:59"},
                                                                         {60, "01:00"},
                                                                         {75 * 60 + 3, "75:03"},
                                                                         {100 * 60 + 59, "100:59"},
                                                                         {-5, "00:00"}}) {
        EXPECT_EQ(formatElapsed(start, start.addSecs(seconds)), text) << seconds;
    }
    // Parts of a second do not count.
    EXPECT_EQ(formatElapsed(start, start.addMSecs(1999)), QStringLiteral("00:01"));
}
