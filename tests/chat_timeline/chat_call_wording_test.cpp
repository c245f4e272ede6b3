/*
 * Checks the words chat uses for calls: the title of a group, the outcome and preview of one call,
 * and the label that counts unread messages and missed calls. Calls are built in memory and passed
 * straight to the wording functions with English or Polish texts, so no widget or window is
 * involved. The cases concentrate on plural forms and on rounding, where a small change shows up
 * as a wrong word or number.
 */
#include "features/chat/calls/chat_call_wording.h"
#include "l10n/app_localizations.h"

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

// The id and number are the same for every call built here, as the expected texts depend on
// neither.
HistoryCall call(CallFlow flow, bool answered, CallOutcome outcome, qint64 seconds = 0)
{
    HistoryCall c;
    c.id = QStringLiteral("k");
    c.flow = flow;
    c.answered = answered;
    c.outcome = outcome;
    c.billableSeconds = seconds;
    c.counterparty = QStringLiteral("102");
    return c;
}

TEST(ChatCallWording, TitlesCountMissedGroupsElseNameTheDirection)
{
    const HistoryCall missed = call(CallFlow::incoming, false, CallOutcome::noAnswer);
    const struct
    {
        // Repeating one call is enough to make a group of several, since the title counts entries
        // and not distinct ids. An internal call is titled like an outgoing one.
        CallGroup group;
        const char *en;
        // Polish needs separate forms for 1, 3 and 5 calls, where English has two.
        const char *pl;
    } cases[] = {
        {{{missed}}, "Missed call", "Nieodebrane połączenie"},
        {{{missed, missed, missed}}, "3 missed calls", "3 nieodebrane połączenia"},
        {{{missed, missed, missed, missed, missed}}, "5 missed calls", "5 nieodebranych połączeń"},
        {{{call(CallFlow::incoming, true, CallOutcome::answered, 5)}},
         "Incoming call",
         "Połączenie przychodzące"},
        {{{call(CallFlow::outgoing, false, CallOutcome::busy)}},
         "Outgoing call",
         "Połączenie wychodzące"},
        {{{call(CallFlow::internal, true, CallOutcome::answered)}},
         "Outgoing call",
         "Połączenie wychodzące"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(chatCallTitle(en(), c.group), QString::fromUtf8(c.en));
        EXPECT_EQ(chatCallTitle(pl(), c.group), QString::fromUtf8(c.pl));
    }
}

TEST(ChatCallWording, OutcomesDurationsAndPreviews)
{
    const struct
    {
        HistoryCall call;
        // Without a value for a missed incoming call, while an unanswered internal call does say
        // "no answer".
        std::optional<QString> outcome;
        // The preview keeps seconds at 59 but rounds longer calls to whole minutes: 89 seconds
        // give 1 min, 90 give 2 min and 125 give 2 min. The outcome keeps the exact 2 min 5 s.
        const char *preview;
    } cases[] = {
        {call(CallFlow::outgoing, true, CallOutcome::answered, 45), QStringLiteral("45 s"),
         "Call, 45 s"},
        {call(CallFlow::outgoing, true, CallOutcome::answered, 125), QStringLiteral("2 min 5 s"),
         "Call, 2 min"},
        {call(CallFlow::incoming, true, CallOutcome::answered, 59), QStringLiteral("59 s"),
         "Call, 59 s"},
        {call(CallFlow::incoming, true, CallOutcome::answered, 89), QStringLiteral("1 min 29 s"),
         "Call, 1 min"},
        {call(CallFlow::incoming, true, CallOutcome::answered, 90), QStringLiteral("1 min 30 s"),
         "Call, 2 min"},
        {call(CallFlow::incoming, false, CallOutcome::noAnswer), std::nullopt, "Missed call"},
        {call(CallFlow::outgoing, false, CallOutcome::busy), QStringLiteral("busy"),
         "Call, line busy"},
        {call(CallFlow::outgoing, false, CallOutcome::failed), QStringLiteral("could not connect"),
         "Call failed"},
        {call(CallFlow::internal, false, CallOutcome::noAnswer), QStringLiteral("no answer"),
         "Call not answered"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(chatCallOutcome(en(), c.call), c.outcome) << c.preview;
        EXPECT_EQ(chatCallPreview(en(), c.call), QString::fromUtf8(c.preview));
    }
    EXPECT_EQ(chatCallPreview(pl(), call(CallFlow::outgoing, true, CallOutcome::answered, 90)),
              QStringLiteral("Połączenie, 2 min"));
    EXPECT_EQ(chatCallOutcome(pl(), call(CallFlow::outgoing, false, CallOutcome::busy)),
              QStringLiteral("zajęte"));
}

TEST(ChatCallWording, TheUnreadLabelJoinsMessagesThenCalls)
{
    // Nothing unread gives an empty string, not a label with zeros.
    EXPECT_EQ(chatUnreadLabel(en(), 0, 0), QString());
    // A single missed call is named without a number, while a single message keeps its 1.
    EXPECT_EQ(chatUnreadLabel(pl(), 5, 1),
              QStringLiteral("5 nieprzeczytanych wiadomości, Nieodebrane połączenie"));
    EXPECT_EQ(chatUnreadLabel(en(), 1, 2), QStringLiteral("1 unread message, 2 missed calls"));
    EXPECT_EQ(chatUnreadLabel(pl(), 1, 0), QStringLiteral("1 nieprzeczytana wiadomość"));
    EXPECT_EQ(chatUnreadLabel(pl(), 3, 0), QStringLiteral("3 nieprzeczytane wiadomości"));
    // With no messages the calls stand alone, without a leading comma.
    EXPECT_EQ(chatUnreadLabel(en(), 0, 4), QStringLiteral("4 missed calls"));
}

} // namespace
