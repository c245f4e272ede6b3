/*
 * Checks the wording for queue clocks, queue states, waiting callers and break totals in English,
 * and partly in Polish. The functions are called directly with plain values or small records,
 * without a PBX or controller. Where several texts could apply, the tests settle which one wins.
 */
#include "features/contacts/client_contact.h"
#include "features/queues/queue_wording.h"
#include "features/queues/queue_work.h"
#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

using namespace halvestra;
using namespace std::chrono_literals;

// Time is cut to whole seconds and negative durations show as zero. Minutes get a leading zero
// once hours appear: 3725s is 1 h, 2 min and 5 s, so 1:02:05.
TEST(FormatQueueClockTest, MinutesBelowAnHourHoursFromThere)
{
    const std::vector<std::pair<std::chrono::milliseconds, const char *>> cases{
        {-5s, "0:00"},        {0s, "0:00"},       {59900ms, "0:59"},  {61s, "1:01"},
        {3599s, "59:59"},     {3600s, "1:00:00"}, {3661s, "1:01:01"}, {3725s, "1:02:05"},
        {36000s, "10:00:00"}, {-1ms, "0:00"},
    };
    for (const auto &[duration, text] : cases)
        EXPECT_EQ(formatQueueClock(duration), text) << duration.count();
}

// The order is fixed membership, unconfirmed change, pending change, then login. The test removes
// the winning condition step by step so that the next one shows.
TEST(QueueStateLabelTest, FirstMatchWins)
{
    const AppLocalizations &en = lookupAppLocalizations(u"en");
    QueueEntry entry;
    entry.fixed = true;
    EXPECT_EQ(queueStateLabel(en, entry, true, true), "Permanent member, set by the administrator");
    entry.fixed = false;
    EXPECT_EQ(queueStateLabel(en, entry, true, true), "The PBX did not confirm the change");
    EXPECT_EQ(queueStateLabel(en, entry, false, true), "Waiting for the PBX to confirm");
    EXPECT_EQ(queueStateLabel(en, entry, false, false), "Logged out");
    entry.loggedIn = true;
    EXPECT_EQ(queueStateLabel(en, entry, false, false), "Logged in");
    EXPECT_EQ(queueStateLabel(lookupAppLocalizations(u"pl"), entry, false, true),
              "Czekamy na potwierdzenie centrali");
}

// Numbers are compared as text before formatting: +48601200300 is displayed as +48 601 200 300,
// yet does not match the client stored with that very text.
TEST(WaitingCallerLabelTest, OnlyAnEqualTextNamesTheClient)
{
    const AppLocalizations &en = lookupAppLocalizations(u"en");
    const QList<ClientContact> clients{{"c-1", "Beata Lis", "600100200", std::nullopt},
                                       {"c-2", "Adam Wolny", "+48 601 200 300", std::nullopt}};
    WaitingCaller caller;
    EXPECT_EQ(waitingCallerLabel(en, caller, clients), "Hidden number");
    EXPECT_EQ(waitingCallerLabel(lookupAppLocalizations(u"pl"), caller, clients), "Numer ukryty");
    caller.callerNumber = "600100200";
    EXPECT_EQ(waitingCallerLabel(en, caller, clients), "Beata Lis");
    caller.callerNumber = "+48 601 200 300";
    EXPECT_EQ(waitingCallerLabel(en, caller, clients), "Adam Wolny");
    // The same digits written otherwise are not the client.
    caller.callerNumber = "600 100 200";
    EXPECT_EQ(waitingCallerLabel(en, caller, clients), "600 100 200");
    caller.callerNumber = "+48601200300";
    EXPECT_EQ(waitingCallerLabel(en, caller, clients), "+48 601 200 300");
}

// The results agree with adding 30 and dividing by 60, remainder dropped: 149 gives 179 / 60 = 2,
// 150 gives 180 / 60 = 3.
TEST(BreakMinutesTest, RoundedToTheNearestHalvesUp)
{
    const std::vector<std::pair<qint64, qint64>> cases{{0, 0},  {29, 0},  {30, 1},  {89, 1},
                                                       {90, 2}, {149, 2}, {150, 3}, {3600, 60}};
    for (const auto &[seconds, minutes] : cases)
        EXPECT_EQ(breakMinutes(seconds), minutes) << seconds;
    const AppLocalizations &en = lookupAppLocalizations(u"en");
    EXPECT_EQ(en.queueTodayBreaksValue("2", QString::number(breakMinutes(90))),
              "2, 2 min in total");
    EXPECT_EQ(lookupAppLocalizations(u"pl").queueTodayBreaksValue("2", "2"), "2, razem 2 min");
}
