// What a conversation's title bar says and offers, in both languages, and what its buttons do.
#include "conversation/conversation_fixture.h"

#include "app/screens/chat/conversation_header_facts.h"
#include "app/screens/chat/desktop_conversation_header.h"
#include "design/desktop_icon_button.h"
#include "design/pbx_button.h"
#include "design/pbx_theme.h"
#include "features/chat/chat_presence_controller.h"
#include "features/phone/phone_calls.h"
#include "features/phone/phone_controller.h"
#include "l10n/app_localizations.h"
#include "runtime/navigation/route_requests.h"

#include "support/phone/phone_state_stand_in.h"
#include "support/screens/recorded_calls.h"
#include "support/wait_until.h"

#include <QSignalSpy>
#include <QTest>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

// A group with a member count but no peer, number or space. What the title bar says about it has
// to come from the count, and a test that needs group files sets spaceId on the result.
Conversation group(qint64 members)
{
    Conversation c;
    c.id = QStringLiteral("g1");
    c.kind = ConversationKind::group;
    c.title = QStringLiteral("Sales");
    c.members = members;
    return c;
}

// A direct conversation with Anna. The peer carries the stored number and the account state, while
// presence and the live number come separately from person(), under the same id. Passing
// std::nullopt gives a peer without any stored number.
Conversation direct(std::optional<QString> numberLabel, ActorState state = ActorState::active)
{
    Conversation c;
    c.id = QStringLiteral("d1");
    c.kind = ConversationKind::direct;
    c.members = 2;
    ActorRef peer;
    peer.id = QStringLiteral("anna");
    peer.displayName = QStringLiteral("Anna Kowalska");
    peer.numberLabel = std::move(numberLabel);
    peer.state = state;
    c.peer = peer;
    return c;
}

// Without a presence there is no person at all, and a number passed along is dropped by the early
// return. That differs from TeamPresence::unknown, where the person exists but the presence says
// nothing.
std::optional<Person> person(std::optional<TeamPresence> presence,
                             std::optional<QString> subscriberNumber = std::nullopt)
{
    if (!presence)
        return std::nullopt;
    Person p;
    p.id = QStringLiteral("anna");
    p.displayName = QStringLiteral("Anna Kowalska");
    p.presence = *presence;
    p.subscriberNumber = std::move(subscriberNumber);
    return p;
}

} // namespace

// Each row is checked in English and Polish. Polish needs three plural forms, hence the counts 1,
// 3 and 5: "1 osoba", "3 osoby", "5 osób". The available members inflect on their own count, so 5
// members with 2 available give "5 osób, 2 dostępne".
TEST(ConversationHeaderFacts, SubtitlesInBothLanguages)
{
    struct Case
    {
        const char *name;
        Conversation conversation;
        std::optional<Person> peer;
        // No value means the number of available members is not known. A known 0 reads the same in
        // the subtitle: both leave just the member count.
        std::optional<qint64> available;
        QString en;
        QString pl;
    };
    // The departed row passes a person who is available and still expects "Account inactive", so
    // the account state wins over presence. The last row has neither number nor presence and
    // expects an empty string, without a stray comma.
    const QList<Case> cases{
        {"one member", group(1), std::nullopt, std::nullopt, "1 person", "1 osoba"},
        {"three members", group(3), std::nullopt, std::nullopt, "3 people", "3 osoby"},
        {"five members", group(5), std::nullopt, std::nullopt, "5 people", "5 osób"},
        {"two available", group(5), std::nullopt, 2, "5 people, 2 available", "5 osób, 2 dostępne"},
        {"five available", group(5), std::nullopt, 5, "5 people, 5 available",
         "5 osób, 5 dostępnych"},
        {"one available", group(3), std::nullopt, 1, "3 people, 1 available",
         "3 osoby, 1 dostępna"},
        {"none available", group(3), std::nullopt, 0, "3 people", "3 osoby"},
        {"departed with a number", direct("102", ActorState::departed),
         person(TeamPresence::available), std::nullopt, "102, Account inactive",
         "102, Konto nieaktywne"},
        {"on a call", direct("102"), person(TeamPresence::busy), std::nullopt, "102, on a call",
         "102, w rozmowie"},
        {"unknown presence", direct("102"), person(TeamPresence::unknown), std::nullopt, "102",
         "102"},
        {"no presence", direct("102"), std::nullopt, std::nullopt, "102", "102"},
        {"neither", direct(std::nullopt), std::nullopt, std::nullopt, "", ""},
    };
    for (const Case &c : cases) {
        // All rows share the same two expectations, so a failure could not be told apart without
        // the row's name in the trace.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(conversationHeaderFacts(lookupAppLocalizations(u"en"), c.conversation, c.peer,
                                          c.available)
                      .subtitle,
                  c.en);
        EXPECT_EQ(conversationHeaderFacts(lookupAppLocalizations(u"pl"), c.conversation, c.peer,
                                          c.available)
                      .subtitle,
                  c.pl);
    }
}

TEST(ConversationHeaderFacts, WhomTheCallButtonDials)
{
    const AppLocalizations &l10n = lookupAppLocalizations(u"en");
    // The live subscriber number before the stored label.
    EXPECT_EQ(conversationHeaderFacts(l10n, direct("102"), person(TeamPresence::available, "2102"))
                  .callNumber,
              QStringLiteral("2102"));
    // With no person there is no live number, and the stored label 102 is the fallback.
    EXPECT_EQ(conversationHeaderFacts(l10n, direct("102"), std::nullopt).callNumber,
              QStringLiteral("102"));
    // A peer who left gets no call even with a number; no number, no call; a group, no call.
    EXPECT_EQ(conversationHeaderFacts(l10n, direct("102", ActorState::departed),
                                      person(TeamPresence::available, "2102"))
                  .callNumber,
              std::nullopt);
    EXPECT_EQ(conversationHeaderFacts(l10n, direct(std::nullopt), std::nullopt).callNumber,
              std::nullopt);
    EXPECT_EQ(conversationHeaderFacts(l10n, group(3), std::nullopt).callNumber, std::nullopt);
    // A group's avatar shows no presence.
    EXPECT_EQ(conversationHeaderFacts(l10n, group(3), person(TeamPresence::available)).presence,
              std::nullopt);
}

namespace {

// The desktop header over the signed-in chat, with a phone whose state the test sets and the
// calls it asks for recorded.
class DesktopHeaderTest : public ConversationFixture
{
protected:
    // The replacements go to the base constructor so that the container already holds them when a
    // header reads its providers. The casts in setPhone() and calls() are unchecked and depend on
    // these two entries.
    DesktopHeaderTest()
        : ConversationFixture({PhoneStateStandIn::provider(),
                               phoneCallsProvider.overrideWithValue(
                                   std::shared_ptr<PhoneCalls>(std::make_shared<RecordedCalls>()))})
    {
        setPbxTheme(&window, PbxTheme::light());
    }
    // The header is a child of window. This body runs before window is destroyed, and a deleted
    // child leaves its parent, so it is not deleted twice.
    ~DesktopHeaderTest() override { delete header; }

    // Replaces the header, so any button pointer taken from the previous one dangles afterwards
    // and must be fetched again. The locale is set on window first, as the new header is built as
    // its child. On the first call header is null and the delete does nothing.
    void show(const QString &locale, const Conversation &conversation,
              const std::optional<Person> &peer, const QString &location)
    {
        delete header;
        setLocalizationScope(&window, lookupAppLocalizations(locale));
        header =
            new DesktopConversationHeader(app.container(), conversation, peer, location, &window);
        header->setGeometry(0, 0, 900, DesktopConversationHeader::barHeight);
        window.resize(900, 64);
        window.show();
    }
    // Sets a fresh PhoneState in which only the status differs from the defaults, so nothing
    // carries over from an earlier call. It needs no header and can run before show().
    void setPhone(PhoneStatus status)
    {
        PhoneState s;
        s.status = status;
        static_cast<PhoneStateStandIn *>(app.container().read(phoneControllerProvider))->set(s);
    }
    RecordedCalls *calls()
    {
        return static_cast<RecordedCalls *>(app.container().read(phoneCallsProvider).get());
    }
    QWidget window;
    DesktopConversationHeader *header = nullptr;
};

} // namespace

// One header lives through the change from inCall to ready, which shows that it follows the
// phone's state without being rebuilt.
TEST_F(DesktopHeaderTest, CallsTheSubscriberNumberOnlyWhileThePhoneCanDial)
{
    setPhone(PhoneStatus::inCall);
    show(QStringLiteral("pl"), direct("102"), person(TeamPresence::available, "2102"),
         "/chat/c/d1");
    ASSERT_NE(header->callButton(), nullptr);
    EXPECT_EQ(header->callButton()->toolTip(), QStringLiteral("Zadzwoń do: Anna Kowalska"));
    EXPECT_FALSE(header->callButton()->isEnabled());
    // A disabled Qt button ignores the click, so the list of recorded calls must stay empty.
    QTest::mouseClick(header->callButton(), Qt::LeftButton);
    EXPECT_TRUE(calls()->calls.isEmpty());

    setPhone(PhoneStatus::ready);
    // The click has to wait for the button to be enabled; sent earlier, it would be lost like the
    // first one.
    ASSERT_TRUE(waitUntil([&] { return header->callButton()->isEnabled(); }));
    QTest::mouseClick(header->callButton(), Qt::LeftButton);
    // Comparing the whole list also shows that the click made during the call was not kept and
    // dialled later.
    EXPECT_EQ(calls()->calls, (QList<std::pair<QString, QString>>{{"2102", "Anna Kowalska"}}));
    // The subtitle keeps the stored label 102 although the call above went to the live number
    // 2102.
    EXPECT_EQ(header->subtitle(), QStringLiteral("102, dostępny"));

    // A peer who left: no call button, even with a number.
    show(QStringLiteral("en"), direct("102", ActorState::departed),
         person(TeamPresence::available, "2102"), "/chat/c/d1");
    EXPECT_EQ(header->callButton(), nullptr);
    EXPECT_EQ(header->subtitle(), QStringLiteral("102, Account inactive"));
}

TEST_F(DesktopHeaderTest, GroupFilesAndThePanelToggle)
{
    // The buttons only ask for a route, and the spy records the request. The header's location
    // stays the one given to show(), so each case starts from a known place.
    QSignalSpy went(app.container().read(routeRequestsProvider).get(), &RouteRequests::goRequested);
    struct Case
    {
        const char *name;
        QString location;
        bool open;
        QString tooltip;
        QString goesTo;
    };
    // The location alone decides whether the panel counts as open. From the bare conversation the
    // toggle leads to its details; from a thread or the details it leads back to the bare
    // conversation.
    const QList<Case> cases{
        {"bare", "/chat/c/d1", false, "Show details panel", "/chat/c/d1/details"},
        {"thread", "/chat/c/d1/thread/r7", true, "Hide panel", "/chat/c/d1"},
        {"details", "/chat/c/d1/details", true, "Hide panel", "/chat/c/d1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        show(QStringLiteral("en"), direct("102"), std::nullopt, c.location);
        EXPECT_EQ(header->panelToggle()->toolTip(), c.tooltip);
        EXPECT_EQ(header->panelToggle()->selected(), c.open);
        // Emptied for each row so that a size of 1 counts this click alone. The size check is an
        // ASSERT because first() must not be called on an empty list.
        went.clear();
        QTest::mouseClick(header->panelToggle(), Qt::LeftButton);
        ASSERT_EQ(went.size(), 1);
        EXPECT_EQ(went.first().first().toString(), c.goesTo);
        // No file space, no "Group files".
        EXPECT_EQ(header->filesButton(), nullptr);
    }
    show(QStringLiteral("pl"), direct("102"), std::nullopt, "/chat/c/d1/thread/r7");
    EXPECT_EQ(header->panelToggle()->toolTip(), QStringLiteral("Ukryj panel"));

    Conversation withSpace = group(4);
    // The space in the id shows that it is percent-encoded in the route: "s 1" becomes "s%201",
    // that is "s", "%20" and "1".
    withSpace.spaceId = QStringLiteral("s 1");
    show(QStringLiteral("pl"), withSpace, std::nullopt, "/chat/c/g1");
    ASSERT_NE(header->filesButton(), nullptr);
    EXPECT_EQ(header->filesButton()->text(), QStringLiteral("Pliki grupy"));
    went.clear();
    QTest::mouseClick(header->filesButton(), Qt::LeftButton);
    ASSERT_EQ(went.size(), 1);
    EXPECT_EQ(went.first().first().toString(), QStringLiteral("/files/space/s%201"));
}

TEST_F(DesktopHeaderTest, AGroupCountsItsAvailableMembersOnceTheyAreKnown)
{
    // Cezary is busy, so he belongs to the members but not to the available ones. He and the group
    // are added before signing in, to be there when the chat loads.
    const QString cezary =
        chat.addPerson(QStringLiteral("Cezary"), QStringLiteral("104"), QStringLiteral("busy"));
    const QString g =
        chat.addConversation(QStringLiteral("group"), {anna, ben, cezary}, QStringLiteral("Sales"));
    signedIn();
    chatController();
    // The chat's people give the live presence.
    app.container().read(chatPresenceProvider);
    // The conversation is dereferenced on the next line, which is only valid once the list holds
    // it.
    ASSERT_TRUE(waitUntil([&] { return chatController()->state().byId(g).has_value(); }, 10s));
    const Conversation conversation = *chatController()->state().byId(g);
    show(QStringLiteral("pl"), conversation, std::nullopt, "/chat/c/" + g);
    // The available count is not passed to show(); the header finds it through the container, so
    // the subtitle may take a while to gain its second part. The group was made from three people
    // and reads "4 osoby", one more than that list.
    EXPECT_TRUE(waitUntil([&] { return header->subtitle() == "4 osoby, 2 dostępne"; }, 10s))
        << header->subtitle().toStdString();
}
