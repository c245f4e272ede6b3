// Call cards in a conversation: their texts in both languages, the call button and what it
// dials, and the calls the desktop's detail dialog lists.
#include "app/screens/chat/chat_call_event_row.h"
#include "design/pbx_button.h"
#include "design/pbx_theme.h"
#include "features/phone/phone_calls.h"
#include "features/phone/phone_controller.h"
#include "l10n/app_localizations.h"
#include "runtime/platform_capabilities.h"
#include "runtime/providers/provider_container.h"

#include "support/local_zone.h"
#include "support/phone/phone_state_stand_in.h"
#include "support/screens/recorded_calls.h"

#include <QAccessible>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

// Gives a time on one fixed day in Warsaw, the zone the fixture also names, so expected card texts
// can quote the same hour and minute.
ChatTime at(int hour, int minute, int second = 0)
{
    return ChatTime::fromDateTime(QDateTime(QDate(2026, 3, 5), QTime(hour, minute, second),
                                            QTimeZone(QByteArrayLiteral("Europe/Warsaw"))));
}

// An empty number stands for a call that cannot be called back; the default 102 is what the
// dialling test expects to find recorded.
HistoryCall call(const char *id, CallFlow flow, bool answered, CallOutcome outcome, ChatTime start,
                 qint64 seconds = 0, const QString &number = QStringLiteral("102"))
{
    HistoryCall c;
    c.id = QString::fromLatin1(id);
    c.flow = flow;
    c.answered = answered;
    c.outcome = outcome;
    c.startedAt = start;
    c.billableSeconds = seconds;
    c.counterparty = number;
    return c;
}

PhoneState phoneIn(PhoneStatus status)
{
    PhoneState state;
    state.status = status;
    return state;
}

HistoryCall missed(const char *id, ChatTime start)
{
    return call(id, CallFlow::incoming, false, CallOutcome::noAnswer, start);
}

class CallCardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.resize(1280, 800);
        setPbxTheme(&window, PbxTheme::light());
        use(u"en");
        phone()->set(phoneIn(PhoneStatus::ready));
    }
    // Replaces the texts on the window; tests build a new card afterwards instead of expecting an
    // existing one to change.
    void use(QStringView language)
    {
        setLocalizationScope(&window, lookupAppLocalizations(language));
    }
    PhoneStateStandIn *phone()
    {
        return static_cast<PhoneStateStandIn *>(container.read(phoneControllerProvider));
    }
    ChatCallEventRow *card(const QList<HistoryCall> &calls)
    {
        // The window is the parent and deletes the card at the end, unless the test has deleted it
        // before.
        auto *row = new ChatCallEventRow(
            container, CallGroup{calls}, QStringLiteral("Anna Nowak"), [this] { ++opened; },
            &window);
        // The height follows from the width, so it is asked for at the same 1280 the card is
        // given.
        row->setGeometry(0, 0, 1280, row->heightForWidth(1280));
        row->show();
        return row;
    }

    LocalZone zone{"Europe/Warsaw"};
    // Shared with the container, so the test sees the same list of calls that the card's button
    // adds to.
    std::shared_ptr<RecordedCalls> recorded = std::make_shared<RecordedCalls>();
    ProviderContainer container{
        {PhoneStateStandIn::provider(),
         phoneCallsProvider.overrideWithValue(std::shared_ptr<PhoneCalls>(recorded)),
         platformCapabilitiesProvider.overrideWithValue(PlatformCapabilities{AppOs::macos})}};
    QWidget window;
    // Counts how often the callback handed to the cards has run.
    int opened = 0;
};

TEST_F(CallCardTest, TitlesTimesAndButtons)
{
    const struct
    {
        QList<HistoryCall> calls;
        const char *title;
        // A group shows its first and last start, 09:15-09:40 here, but a single time when both
        // fall in the same minute: 9:15:05 and 9:15:50 give 09:15. A single call adds its length,
        // 125 seconds as 2 min 5 s, or an outcome such as busy.
        const char *time;
        const char *button; // none when null
        const char *label;
    } cases[] = {
        {{missed("a", at(9, 15)), missed("b", at(9, 20)), missed("c", at(9, 40))},
         "3 missed calls",
         "09:15-09:40",
         "Call back",
         "3 missed calls, 09:15-09:40, From: Anna Nowak"},
        {{missed("a", at(9, 15, 5)), missed("b", at(9, 15, 50))},
         "2 missed calls",
         "09:15",
         "Call back",
         "2 missed calls, 09:15, From: Anna Nowak"},
        {{call("a", CallFlow::outgoing, true, CallOutcome::answered, at(14, 2), 45)},
         "Outgoing call",
         "14:02, 45 s",
         nullptr,
         "Outgoing call, 14:02, 45 s, To: Anna Nowak"},
        {{call("a", CallFlow::outgoing, true, CallOutcome::answered, at(14, 2), 125)},
         "Outgoing call",
         "14:02, 2 min 5 s",
         nullptr,
         "Outgoing call, 14:02, 2 min 5 s, To: Anna Nowak"},
        {{call("a", CallFlow::outgoing, false, CallOutcome::busy, at(14, 2))},
         "Outgoing call",
         "14:02, busy",
         "Call again",
         "Outgoing call, 14:02, busy, To: Anna Nowak"},
        {{call("a", CallFlow::outgoing, false, CallOutcome::busy, at(14, 2), 0, QString())},
         "Outgoing call",
         "14:02, busy",
         nullptr,
         "Outgoing call, 14:02, busy, To: Anna Nowak"},
        {{missed("a", at(14, 2))},
         "Missed call",
         "14:02",
         "Call back",
         "Missed call, 14:02, From: Anna Nowak"},
        {{call("a", CallFlow::incoming, true, CallOutcome::answered, at(14, 2), 200)},
         "Incoming call",
         "14:02, 3 min 20 s",
         nullptr,
         "Incoming call, 14:02, 3 min 20 s, From: Anna Nowak"},
    };
    for (const auto &c : cases) {
        ChatCallEventRow *row = card(c.calls);
        EXPECT_EQ(row->title(), QString::fromUtf8(c.title));
        EXPECT_EQ(row->timeText(), QString::fromUtf8(c.time));
        // The button belongs to unanswered calls that have a number: the busy call to 102 offers
        // one, while the same call with an empty number and the answered calls do not.
        if (c.button) {
            ASSERT_NE(row->callButton(), nullptr) << c.title;
            EXPECT_EQ(row->callButton()->text(), QString::fromUtf8(c.button));
        } else {
            EXPECT_EQ(row->callButton(), nullptr) << c.title;
        }
        // The accessible name sits on the region that opens the call. It joins the title, the time
        // and the peer, with From for incoming calls and To for outgoing ones.
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(row->openRegion());
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->text(QAccessible::Name), QString::fromUtf8(c.label));
        EXPECT_EQ(node->role(), QAccessible::Button);
        delete row;
    }
    // Three calls need the Polish plural form used for 2 to 4, so this also covers the choice of
    // form.
    use(u"pl");
    ChatCallEventRow *pl = card(cases[0].calls);
    EXPECT_EQ(pl->title(), QStringLiteral("3 nieodebrane połączenia"));
    EXPECT_EQ(pl->callButton()->text(), QStringLiteral("Oddzwoń"));
}

TEST_F(CallCardTest, CallBackDialsTheNumberWithThePeerNameWhileThePhoneCanDial)
{
    ChatCallEventRow *row = card({missed("a", at(9, 15))});
    ASSERT_NE(row->callButton(), nullptr);
    EXPECT_TRUE(row->callButton()->isEnabled());
    row->callButton()->click();
    // The pair is the number first and then the name to show for it.
    EXPECT_EQ(recorded->calls, (QList<std::pair<QString, QString>>{
                                   {QStringLiteral("102"), QStringLiteral("Anna Nowak")}}));
    // A call in progress leaves the button shown but disabled.
    phone()->set(phoneIn(PhoneStatus::inCall));
    // The same card is checked again without being rebuilt, so the button has to follow the
    // phone's state by itself.
    EXPECT_FALSE(row->callButton()->isEnabled());
    phone()->set(phoneIn(PhoneStatus::connecting));
    // Connecting still counts as a state in which the user may dial.
    EXPECT_TRUE(row->callButton()->isEnabled());
    // The open region opens the call.
    qobject_cast<QAbstractButton *>(row->openRegion())->click();
    EXPECT_EQ(opened, 1);
}

TEST_F(CallCardTest, TheDesktopDialogListsOnlyCallsThatStartedBefore)
{
    // The list runs from newest to oldest and the 10:00 call is the one in question. The 11:00
    // call is later and the call itself does not count, which leaves only the one at 9:00.
    const QList<HistoryCall> calls{missed("c", at(11, 0)), missed("b", at(10, 0)),
                                   missed("a", at(9, 0))};
    const QList<HistoryCall> earlier =
        earlierConversationCalls(calls[1], calls, QStringLiteral("Anna Nowak"));
    ASSERT_EQ(earlier.size(), 1);
    EXPECT_EQ(earlier.first().id, QStringLiteral("a"));
    // The helper leaves this name unset, so it can only come from the peer name passed in.
    EXPECT_EQ(earlier.first().destinationName, QStringLiteral("Anna Nowak"));
    EXPECT_TRUE(earlierConversationCalls(calls[2], calls, QString()).isEmpty());
}

} // namespace
