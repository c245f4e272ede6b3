/*
 * Compares the wording of the call history with tables of expected text: day headings and call
 * summaries in English and Polish, plus a clock time and the title of a call. The localizations
 * are created directly, so no widget or running app is involved. Day headings are worked out
 * against a fixed moment passed in as now, which keeps the results independent of the day the
 * tests run.
 */
#include "features/history/call_wording.h"
#include "features/history/history_call.h"
#include "l10n/app_localizations.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

// Built in the machine's own time zone, so the expected days and hours do not depend on where the
// tests run.
QDateTime local(int y, int m, int d, int h, int min)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

// Derives answered from the outcome, so a case cannot contradict itself. The seconds are free: an
// unanswered call may carry some.
HistoryCall callOf(CallFlow flow, CallOutcome outcome, qint64 seconds)
{
    HistoryCall call;
    call.flow = flow;
    call.outcome = outcome;
    call.answered = outcome == CallOutcome::answered;
    call.billableSeconds = seconds;
    return call;
}

} // namespace

TEST(CallWordingTest, DayHeadingsInBothLanguages)
{
    const AppLocalizationsEn en;
    const AppLocalizationsPl pl;
    // One minute before midnight, to show that calendar days count and not hours: 00:30 on 9 June
    // is over 47 hours back and still "Yesterday". A time after now, 12 June, reads as "Today",
    // and another year adds the year.
    const QDateTime now = local(2026, 6, 10, 23, 59);
    struct Case
    {
        QDateTime time;
        QString english;
        QString polish;
    };
    const Case cases[] = {
        {local(2026, 6, 9, 0, 30), "Yesterday", "Wczoraj"},
        {local(2026, 6, 10, 23, 59), "Today", "Dzisiaj"},
        {local(2026, 6, 10, 0, 0), "Today", "Dzisiaj"},
        {local(2026, 6, 12, 8, 0), "Today", "Dzisiaj"},
        {local(2026, 6, 8, 23, 59), "Monday, 8 June", "Poniedziałek, 8 czerwca"},
        {local(2025, 1, 3, 12, 0), "Friday, 3 January 2025", "Piątek, 3 stycznia 2025"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(formatCallDay(en, c.time, now), c.english) << c.time.toString().toStdString();
        EXPECT_EQ(formatCallDay(pl, c.time, now), c.polish) << c.time.toString().toStdString();
        // The same moment handed over in UTC reads the same.
        EXPECT_EQ(formatCallDay(en, c.time.toUTC(), now.toUTC()), c.english);
    }
    EXPECT_EQ(formatCallTime(pl, local(2026, 6, 9, 7, 5)), "07:05");
}

TEST(CallWordingTest, SummariesOfAnsweredAndUnansweredCalls)
{
    const AppLocalizationsEn en;
    const AppLocalizationsPl pl;
    struct Case
    {
        HistoryCall call;
        QString english;
        QString polish;
    };
    // 125 seconds are 2 * 60 + 5. Internal calls read as outgoing, and an answered call of zero
    // seconds keeps its duration. The failed incoming call has 12 seconds, yet reads "Missed"
    // without them.
    const Case cases[] = {
        {callOf(CallFlow::incoming, CallOutcome::answered, 125), "Incoming, 2 min 5 s",
         "Przychodzące, 2 min 5 s"},
        {callOf(CallFlow::outgoing, CallOutcome::busy, 0), "Outgoing, no answer",
         "Wychodzące, bez odpowiedzi"},
        {callOf(CallFlow::internal, CallOutcome::answered, 65), "Outgoing, 1 min 5 s",
         "Wychodzące, 1 min 5 s"},
        {callOf(CallFlow::internal, CallOutcome::answered, 0), "Outgoing, 0 min 0 s",
         "Wychodzące, 0 min 0 s"},
        {callOf(CallFlow::incoming, CallOutcome::noAnswer, 0), "Missed", "Nieodebrane"},
        {callOf(CallFlow::incoming, CallOutcome::failed, 12), "Missed", "Nieodebrane"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(describeCall(en, c.call), c.english);
        EXPECT_EQ(describeCall(pl, c.call), c.polish);
    }
}

TEST(CallWordingTest, TitleFallsBackToTheNumberThenUnknown)
{
    const AppLocalizationsEn en;
    HistoryCall call;
    call.counterparty = "204";
    EXPECT_EQ(callTitle(en, call), "204");
    // The number is still set here, so this shows that the name wins over it.
    call.destinationName = QStringLiteral("Jan");
    EXPECT_EQ(callTitle(en, call), "Jan");
    call = {};
    EXPECT_EQ(callTitle(en, call), "Unknown number");
}
