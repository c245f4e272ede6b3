/*
 * Pins the date and time patterns of both languages, and the sentence form built on them that says
 * "today at" or "yesterday at" for near moments. Both take local time, and the sentence form
 * compares the moment with a "now" passed in by the caller.
 */
#include "l10n/app_localizations.h"
#include "l10n/date_skeletons.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

const AppLocalizations &en()
{
    return lookupAppLocalizations(u"en");
}
const AppLocalizations &pl()
{
    return lookupAppLocalizations(u"pl");
}

// Local times, so the tests hold in any time zone.
QDateTime at(int year, int month, int day, int hour, int minute)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute));
}

} // namespace

TEST(DateSkeletons, PatternsOfBothLanguages)
{
    // Day, month, hour and minute all have one digit, which shows the padding: the day stays 5
    // while the time becomes 09:07.
    const QDateTime t = at(2025, 3, 5, 9, 7);
    struct Case
    {
        DateSkeleton skeleton;
        const char *english;
        const char *polish;
    };
    // Polish puts the day first and uses the inflected month name, "marca". Its weekday stays in
    // small letters here.
    const Case cases[] = {
        {DateSkeleton::MMMd, "Mar 5", "5 mar"},
        {DateSkeleton::yMMMd, "Mar 5, 2025", "5 mar 2025"},
        {DateSkeleton::MMMMd, "March 5", "5 marca"},
        {DateSkeleton::yMMMMd, "March 5, 2025", "5 marca 2025"},
        {DateSkeleton::Hm, "09:07", "09:07"},
        {DateSkeleton::E, "Wed", "śr."},
        {DateSkeleton::MMMdHm, "Mar 5, 09:07", "5 mar, 09:07"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(formatSkeleton(en(), t, c.skeleton), QString::fromUtf8(c.english));
        EXPECT_EQ(formatSkeleton(pl(), t, c.skeleton), QString::fromUtf8(c.polish));
    }
}

TEST(DateSkeletons, MomentCountsLocalDays)
{
    // Half past midnight makes the difference between dates and hours visible: 23:59 on the 15th
    // is only 31 minutes earlier but already "yesterday".
    const QDateTime now = at(2026, 12, 16, 0, 30);
    struct Case
    {
        QDateTime moment;
        const char *english;
        const char *polish;
    };
    // The year appears only when it differs from that of "now", as for December 2025.
    const Case cases[] = {
        {at(2026, 12, 16, 0, 5), "today at 00:05", "dziś o 00:05"},
        {at(2026, 12, 15, 23, 59), "yesterday at 23:59", "wczoraj o 23:59"},
        {at(2026, 12, 14, 8, 0), "Dec 14, 08:00", "14 gru, 08:00"},
        {at(2025, 12, 15, 8, 0), "Dec 15, 2025, 08:00", "15 gru 2025, 08:00"},
        // A moment on a later date gives its date, not "today".
        {at(2026, 12, 17, 8, 0), "Dec 17, 08:00", "17 gru, 08:00"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(formatMoment(en(), c.moment, now), QString::fromUtf8(c.english));
        EXPECT_EQ(formatMoment(pl(), c.moment, now), QString::fromUtf8(c.polish));
    }
    // A UTC timestamp is shown in local time.
    const QDateTime utc = at(2026, 12, 16, 0, 5).toUTC();
    // Outside the UTC zone the same instant has another hour, and perhaps another date, in its UTC
    // form, so it has to be converted before the days are compared.
    EXPECT_EQ(formatMoment(en(), utc, now), QStringLiteral("today at 00:05"));
}
