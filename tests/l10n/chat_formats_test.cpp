/*
 * Pins the short texts shown for sizes, voice lengths and times, in English and Polish. Sizes and
 * voice lengths depend only on their input. List times and day labels compare a moment with a
 * given "now" by calendar date in local time, so those tests run with the process time zone set to
 * Warsaw and pass "now" in explicitly. The expected texts are UTF-8 literals and are converted
 * before comparing.
 */
#include "l10n/app_localizations.h"
#include "l10n/byte_sizes.h"
#include "l10n/list_times.h"
#include "l10n/voice_time.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <ctime>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

const AppLocalizations &en()
{
    return lookupAppLocalizations(u"en");
}
const AppLocalizations &pl()
{
    return lookupAppLocalizations(u"pl");
}

// The moments below are Warsaw wall-clock times, so the clock changes fall where they did.
class WarsawTime : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both the value and whether it was set are saved, because qgetenv returns an empty array
        // for an unset variable as well as for an empty one.
        m_saved = qgetenv("TZ");
        m_had = qEnvironmentVariableIsSet("TZ");
        qputenv("TZ", "Europe/Warsaw");
        // The C library reads TZ again at this call; without it, local time could still follow the
        // zone used before.
        tzset();
    }
    void TearDown() override
    {
        if (m_had)
            qputenv("TZ", m_saved);
        else
            qunsetenv("TZ");
        // Needed after the variable is put back too, or later tests in this process could still
        // run on Warsaw time.
        tzset();
    }

    // The zone is given explicitly, so the instant itself does not depend on the TZ variable; only
    // its conversion to local time does.
    static QDateTime at(int year, int month, int day, int hour, int minute)
    {
        return QDateTime(QDate(year, month, day), QTime(hour, minute),
                         QTimeZone(QByteArrayLiteral("Europe/Warsaw")));
    }

private:
    QByteArray m_saved;
    bool m_had = false;
};

struct TimeCase
{
    QDateTime now;
    QDateTime moment;
    const char *english;
    const char *polish;
};

} // namespace

TEST(ChatFormats, BytesInBothLanguages)
{
    struct Case
    {
        qint64 bytes;
        const char *english;
        const char *polish;
    };
    // The LL suffix makes the product 64 bits wide, since 1024 to the fourth power does not fit in
    // 32.
    const qint64 tb = 1024LL * 1024 * 1024 * 1024;
    // The unit is picked by dividing by 1024, then the number is rounded to one decimal and a zero
    // decimal is dropped. So 1536 bytes give 1.5 KB, 5.25 MB gives 5.3 MB and 1024 bytes give 1
    // KB, not 1.0. Only the decimal mark differs between the languages.
    const Case cases[] = {
        {0, "0 B", "0 B"},
        {1023, "1023 B", "1023 B"},
        {1024, "1 KB", "1 KB"},
        {1536, "1.5 KB", "1,5 KB"},
        {10240, "10 KB", "10 KB"},
        // Still below 1024 before rounding, so it stays in KB.
        {1048575, "1024 KB", "1024 KB"},
        {5 * 1024 * 1024 + 1024 * 1024 / 4, "5.3 MB", "5,3 MB"},
        {3LL * 1024 * 1024 * 1024, "3 GB", "3 GB"},
        // Nothing above TB.
        {1024 * tb, "1024 TB", "1024 TB"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(formatBytes(c.bytes, QStringLiteral("en")), QString::fromUtf8(c.english))
            << c.bytes;
        EXPECT_EQ(formatBytes(c.bytes, QStringLiteral("pl")), QString::fromUtf8(c.polish))
            << c.bytes;
    }
}

TEST(ChatFormats, VoiceTimes)
{
    EXPECT_EQ(formatVoiceTime(0ms), QStringLiteral("0:00"));
    // Part seconds are cut off, not rounded: 59.9 seconds must not show as 1:00.
    EXPECT_EQ(formatVoiceTime(59900ms), QStringLiteral("0:59"));
    EXPECT_EQ(formatVoiceTime(65s), QStringLiteral("1:05"));
    EXPECT_EQ(formatVoiceTime(600s), QStringLiteral("10:00"));
    // A negative length is shown as zero.
    EXPECT_EQ(formatVoiceTime(-5s), QStringLiteral("0:00"));
}

TEST(ChatFormats, CapitalizedChangesOnlyTheFirstCharacter)
{
    EXPECT_EQ(capitalized(QString()), QString());
    EXPECT_EQ(capitalized(QStringLiteral("pon.")), QStringLiteral("Pon."));
    EXPECT_EQ(capitalized(QStringLiteral("Mon")), QStringLiteral("Mon"));
    // The first letter is outside ASCII, so an ASCII-only conversion would leave it small.
    EXPECT_EQ(capitalized(QStringLiteral("śr.")), QStringLiteral("Śr."));
    EXPECT_EQ(capitalized(QStringLiteral("a b")), QStringLiteral("A b"));
}

TEST_F(WarsawTime, ListTimes)
{
    const QDateTime now = at(2026, 3, 19, 10, 0); // a Thursday
    // The steps are time for today, "Yesterday", the weekday up to six days back, then the date,
    // with the year if it is not the current one. March 13 is six days before the 19th and gives
    // "Fri"; March 12 is seven days before, where "Thu" could be mistaken for today, and gives the
    // date.
    const TimeCase cases[] = {
        {now, now.addSecs(-120), "09:58", "09:58"},
        {now, at(2026, 3, 18, 23, 59), "Yesterday", "Wczoraj"},
        {now, at(2026, 3, 16, 12, 0), "Mon", "Pon."},
        {now, at(2026, 3, 13, 12, 0), "Fri", "Pt."},
        {now, at(2026, 3, 12, 12, 0), "Mar 12", "12 mar"},
        {now, at(2025, 3, 19, 10, 0), "Mar 19, 2025", "19 mar 2025"},
        // Clock skew: a moment later today still shows its time; a later date too.
        {now, at(2026, 3, 19, 18, 30), "18:30", "18:30"},
        {now, at(2026, 3, 21, 8, 0), "08:00", "08:00"},
        // New Year's Eve seen on New Year's Day is yesterday, not last year's date.
        {at(2027, 1, 1, 0, 10), at(2026, 12, 31, 23, 50), "Yesterday", "Wczoraj"},
        {at(2027, 1, 8, 9, 0), at(2026, 12, 31, 23, 50), "Dec 31, 2026", "31 gru 2026"},
        // The day after the spring change (31 March 2024, 23 hours long).
        {at(2024, 4, 1, 0, 30), at(2024, 3, 31, 0, 10), "Yesterday", "Wczoraj"},
        {at(2024, 3, 31, 12, 0), at(2024, 3, 31, 0, 10), "00:10", "00:10"},
        // The day after the autumn change (27 October 2024, 25 hours long): 25 hours back is
        // two calendar days.
        {at(2024, 10, 28, 0, 10), at(2024, 10, 26, 23, 10), "Sat", "Sob."},
        {at(2024, 10, 28, 0, 10), at(2024, 10, 27, 0, 5), "Yesterday", "Wczoraj"},
    };
    for (const TimeCase &c : cases) {
        // Names the failing row in the output, since all rows share the same two checks.
        const std::string what = c.moment.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(formatListTime(en(), c.moment, c.now), QString::fromUtf8(c.english)) << what;
        EXPECT_EQ(formatListTime(pl(), c.moment, c.now), QString::fromUtf8(c.polish)) << what;
    }
    // A UTC instant is shown in local time.
    EXPECT_EQ(formatListTime(en(), at(2026, 3, 19, 9, 15).toUTC(), now), QStringLiteral("09:15"));
}

TEST_F(WarsawTime, DayLabels)
{
    const QDateTime now = at(2026, 3, 19, 10, 0);
    // Day labels have no weekday step: October 26 seen on the 28th is "Sat" in the list but a date
    // here. Days are counted by date, not by hours: from 00:10 on March 31, 2024 to 00:30 the next
    // day only 23 hours and 20 minutes pass, yet the label is "Yesterday".
    const TimeCase cases[] = {
        {now, now.addSecs(-120), "Today", "Dzisiaj"},
        {now, at(2026, 3, 18, 23, 59), "Yesterday", "Wczoraj"},
        {now, at(2026, 3, 5, 12, 0), "March 5", "5 marca"},
        {now, at(2025, 3, 19, 10, 0), "March 19, 2025", "19 marca 2025"},
        // A later date is still today.
        {now, at(2026, 3, 22, 8, 0), "Today", "Dzisiaj"},
        {at(2027, 1, 1, 0, 10), at(2026, 12, 31, 23, 50), "Yesterday", "Wczoraj"},
        {at(2027, 1, 2, 0, 10), at(2026, 12, 31, 23, 50), "December 31, 2026", "31 grudnia 2026"},
        {at(2024, 4, 1, 0, 30), at(2024, 3, 31, 0, 10), "Yesterday", "Wczoraj"},
        {at(2024, 10, 28, 0, 10), at(2024, 10, 26, 23, 10), "October 26", "26 października"},
    };
    for (const TimeCase &c : cases) {
        const std::string what = c.moment.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(formatDayLabel(en(), c.moment, c.now), QString::fromUtf8(c.english)) << what;
        EXPECT_EQ(formatDayLabel(pl(), c.moment, c.now), QString::fromUtf8(c.polish)) << what;
    }
}
