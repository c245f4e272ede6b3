/*
 * Pins the exact English and Polish texts that the voicemail wording functions return for
 * mailboxes, callers, message times, durations and counts of unheard messages. Small builders fill
 * the record fields a case depends on, and tables pair a record with its expected text in both
 * languages. Message times are passed in together with their own "now", so no result depends on
 * the day the tests run.
 */
#include "app/screens/voicemail/voicemail_wording.h"
#include "features/phone/phone_number_format.h"
#include "features/voicemail/voicemail_records.h"
#include "l10n/app_localizations.h"
#include "l10n/date_skeletons.h"

#include <QDateTime>

#include <gtest/gtest.h>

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

// The id is the same for all mailboxes built here, so a wording can differ only through the label,
// the number and the two flags.
VoicemailMailbox box(bool own, bool shared, std::optional<QString> number,
                     QString label = QStringLiteral("Sales"))
{
    VoicemailMailbox mailbox;
    mailbox.id = QStringLiteral("m");
    mailbox.label = std::move(label);
    mailbox.number = std::move(number);
    mailbox.own = own;
    mailbox.shared = shared;
    return mailbox;
}

VoicemailMessage from(std::optional<QString> name, std::optional<QString> number)
{
    VoicemailMessage message;
    message.callerName = std::move(name);
    message.callerNumber = std::move(number);
    return message;
}

} // namespace

TEST(VoicemailWordingTest, MailboxChipsAndTitles)
{
    struct Case
    {
        VoicemailMailbox mailbox;
        QString chipEn, chipPl, titleEn, titlePl;
    };
    // An own mailbox is worded without its label: "Sales" is set in the first two rows but
    // expected in neither. A shared mailbox names itself in the title and not in the chip.
    const std::vector<Case> cases{
        {box(true, false, "101"), "Yours 101", "Twoja 101", "Your mailbox 101",
         "Twoja skrzynka 101"},
        {box(true, false, std::nullopt), "Yours ", "Twoja ", "Your mailbox ", "Twoja skrzynka "},
        {box(false, true, "200"), "Sales 200", "Sales 200", "Sales 200, shared mailbox",
         "Sales 200, skrzynka wspólna"},
        {box(false, false, std::nullopt), "Sales", "Sales", "Sales", "Sales"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(voicemailMailboxChip(en(), c.mailbox), c.chipEn);
        EXPECT_EQ(voicemailMailboxChip(pl(), c.mailbox), c.chipPl);
        EXPECT_EQ(voicemailMailboxTitle(en(), &c.mailbox), c.titleEn);
        EXPECT_EQ(voicemailMailboxTitle(pl(), &c.mailbox), c.titlePl);
    }
    // A null mailbox is a valid argument and stands for all mailboxes together.
    EXPECT_EQ(voicemailMailboxTitle(en(), nullptr), "All mailboxes");
    EXPECT_EQ(voicemailMailboxTitle(pl(), nullptr), "Wszystkie skrzynki");
}

TEST(VoicemailWordingTest, CallersAndNumbers)
{
    struct Case
    {
        VoicemailMessage message;
        QString callerEn, callerPl, numberEn, numberPl;
    };
    // The caller's name wins over the number. Six digits ("123456") still count as an extension
    // and get the prefix in the number text, while seven ("1234567") go through the phone
    // formatter there but stay bare as the caller.
    const std::vector<Case> cases{
        {from("Jan Kowalski", "204"), "Jan Kowalski", "Jan Kowalski", "ext. 204", "wewn. 204"},
        {from(std::nullopt, "123456"), "123456", "123456", "ext. 123456", "wewn. 123456"},
        {from(std::nullopt, "600100200"), formatPhoneNumber("600100200"),
         formatPhoneNumber("600100200"), formatPhoneNumber("600100200"),
         formatPhoneNumber("600100200")},
        {from(std::nullopt, "1234567"), "1234567", "1234567", formatPhoneNumber("1234567"),
         formatPhoneNumber("1234567")},
        {from(std::nullopt, std::nullopt), "Hidden number", "Numer ukryty", "no number",
         "bez numeru"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(voicemailCaller(en(), c.message), c.callerEn);
        EXPECT_EQ(voicemailCaller(pl(), c.message), c.callerPl);
        EXPECT_EQ(voicemailCallerNumber(en(), c.message), c.numberEn);
        EXPECT_EQ(voicemailCallerNumber(pl(), c.message), c.numberPl);
    }
    // The rows above compare with the formatter's own output and would pass with any grouping, so
    // the grouping is pinned here once.
    EXPECT_EQ(formatPhoneNumber("600100200"), "600 100 200");
}

TEST(VoicemailWordingTest, TimesAroundMidnight)
{
    // The two times are 20 minutes apart but on different dates: the calendar day decides, not the
    // hours elapsed.
    const QDateTime tenPast(QDate(2026, 3, 2), QTime(0, 10));
    const QDateTime lateYesterday(QDate(2026, 3, 1), QTime(23, 50));
    EXPECT_EQ(voicemailWhen(en(), lateYesterday, tenPast), "Yesterday");
    EXPECT_EQ(voicemailWhen(pl(), lateYesterday, tenPast), "Wczoraj");
    // Later than now (clock skew) still reads as today's time.
    EXPECT_EQ(voicemailWhen(en(), QDateTime(QDate(2026, 3, 2), QTime(14, 5)), tenPast), "14:05");
    EXPECT_EQ(voicemailWhen(pl(), QDateTime(QDate(2026, 3, 2), QTime(0, 5)), tenPast), "00:05");
    // Three calendar days back, past "Yesterday", so the text becomes a date.
    const QDateTime earlier(QDate(2026, 2, 27), QTime(9, 0));
    EXPECT_EQ(voicemailWhen(en(), earlier, tenPast), "Feb 27");
    EXPECT_EQ(voicemailWhen(pl(), earlier, tenPast),
              formatSkeleton(pl(), earlier, DateSkeleton::MMMd));
    // Checks the day-first order against a literal, which the comparison with the formatter cannot
    // do.
    EXPECT_TRUE(voicemailWhen(pl(), earlier, tenPast).startsWith("27 "));
    // A UTC time is shown in local time.
    EXPECT_EQ(voicemailWhen(en(), lateYesterday.toUTC(), tenPast.toUTC()), "Yesterday");
}

TEST(VoicemailWordingTest, Clock)
{
    // Part seconds are cut, not rounded (59999 ms is 0:59), negative durations read as zero, and
    // minutes run on past the hour: 3725 s is 62 * 60 + 5, so 62:05.
    const std::vector<std::pair<std::chrono::milliseconds, QString>> cases{
        {0ms, "0:00"}, {5s, "0:05"},    {75s, "1:15"},     {3725s, "62:05"},
        {-3s, "0:00"}, {999ms, "0:00"}, {59999ms, "0:59"},
    };
    for (const auto &[duration, text] : cases)
        EXPECT_EQ(formatVoicemailClock(duration), text) << duration.count();
}

TEST(VoicemailWordingTest, NotHeardCountsInBothLanguages)
{
    // Zero has a text of its own in both languages. Polish needs three more forms: one for 1, one
    // shared by 3 and 22, and one for 5.
    EXPECT_EQ(en().voicemailUnreadCount(0), "none not heard");
    EXPECT_EQ(en().voicemailUnreadCount(1), "1 not heard");
    EXPECT_EQ(en().voicemailUnreadCount(3), "3 not heard");
    EXPECT_EQ(pl().voicemailUnreadCount(0), "brak nieodsłuchanych");
    EXPECT_EQ(pl().voicemailUnreadCount(1), "1 nieodsłuchana");
    EXPECT_EQ(pl().voicemailUnreadCount(3), "3 nieodsłuchane");
    EXPECT_EQ(pl().voicemailUnreadCount(5), "5 nieodsłuchanych");
    EXPECT_EQ(pl().voicemailUnreadCount(22), "22 nieodsłuchane");
}
