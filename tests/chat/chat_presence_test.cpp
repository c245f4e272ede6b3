/*
 * Checks how the chat people list is loaded from the PBX, combined with live presence and kept
 * current. One plain test feeds the overlay function fixed maps; the fixture tests sign in against
 * a fake PBX that knows two people and reach the controller through the app's container. Live
 * presence comes from a replaced controller whose map the test sets, and polling follows a clock
 * that tests advance instead of waiting out a minute. Each fixture test first waits until both
 * people are loaded, because later request counts are compared with the count at that point.
 */
#include "chat_test_app.h"

#include "features/chat/chat_presence_controller.h"
#include "features/chat/collaboration_link_controller.h"
#include "features/contacts/colleague_presence_controller.h"

#include "support/fake_pbx/fake_pbx.h"
#include "support/fake_pbx/fake_pbx_chat.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

const QString token = QStringLiteral("presence-token");

Person person(const QString &id, std::optional<QString> label, std::optional<QString> subscriber,
              TeamPresence presence = TeamPresence::unknown)
{
    Person p;
    p.id = id;
    p.displayName = id;
    p.numberLabel = std::move(label);
    p.subscriberNumber = std::move(subscriber);
    p.presence = presence;
    return p;
}

// Live presence the test sets.
class TestColleaguePresence final : public ColleaguePresenceController
{
public:
    using ColleaguePresenceController::ColleaguePresenceController;
    void set(QHash<QString, TeamPresence> byNumber)
    {
        ColleaguePresenceState next;
        // Replaces the whole map, so a number left out has no live presence afterwards.
        next.presenceByNumber = std::move(byNumber);
        setState(std::move(next));
    }
};

class ChatPresenceTest : public ::testing::Test
{
protected:
    ChatPresenceTest()
    {
        anna =
            chat.addPerson(QStringLiteral("Anna"), QStringLiteral("101"), QStringLiteral("busy"));
        piotr = chat.addPerson(QStringLiteral("Piotr"), QStringLiteral("102"),
                               QStringLiteral("available"));
    }
    ChatPresenceController *presence() { return app.container().read(chatPresenceProvider); }
    TestColleaguePresence *live()
    {
        // The cast holds because the override in the app member creates exactly this type; with
        // another type behind the provider it would be undefined behaviour.
        return static_cast<TestColleaguePresence *>(
            app.container().read(colleaguePresenceProvider));
    }
    int peopleRequests()
    {
        return int(pbx.server().requestsTo(QStringLiteral("/api/v1/mobile/chat/people")).size());
    }
    // Watched, as the chat screens do; a watched controller lives.
    void watched()
    {
        app.container().watch(&receiver, chatPresenceProvider, [](const ChatPeople &) {});
    }
    void readyAndLoaded()
    {
        app.signIn(pbx.apiUrl(), token);
        watched();
        // The client is not there at once after signing in. The clock moves only when it exists,
        // so that the load has a client to use.
        ASSERT_TRUE(waitUntil(
            [&] { return app.container().read(collaborationClientProvider) != nullptr; }));
        app.clock.advance(60s);
        ASSERT_TRUE(waitUntil([&] { return presence()->state().size() == 2; }));
    }

    // Declared before chat and app, which are built from it; members are destroyed in reverse
    // order, so it also outlives them.
    FakePbx pbx;
    FakePbxChat chat{pbx};
    ChatTestApp app{pbx, {colleaguePresenceProvider.overrideWith([](Ref &ref) {
                        return std::unique_ptr<ColleaguePresenceController>(
                            std::make_unique<TestColleaguePresence>(ref.container()));
                    })}};
    QObject receiver;
    QString anna;
    QString piotr;
};

} // namespace

TEST(ChatPresenceOverlay, ByNumberLabelElseBySubscriberNumber)
{
    // "labelled" matches both live numbers and takes ringing from 101, not busy from 2101.
    // "unknown" has a label that is not live and "bare" has no number, so both keep their own
    // presence.
    const ChatPeople base{
        {"labelled", person("labelled", "101", "2101")},
        {"subscriber", person("subscriber", std::nullopt, "2101")},
        {"unknown", person("unknown", "999", std::nullopt, TeamPresence::onBreak)},
        {"bare", person("bare", std::nullopt, std::nullopt, TeamPresence::available)},
    };
    const QHash<QString, TeamPresence> live{{"101", TeamPresence::ringing},
                                            {"2101", TeamPresence::busy}};
    const ChatPeople overlaid = overlayPresence(base, live);
    EXPECT_EQ(overlaid.value("labelled").presence, TeamPresence::ringing);
    EXPECT_EQ(overlaid.value("subscriber").presence, TeamPresence::busy);
    EXPECT_EQ(overlaid.value("unknown").presence, TeamPresence::onBreak);
    EXPECT_EQ(overlaid.value("bare").presence, TeamPresence::available);
    EXPECT_EQ(overlaid.keys(), base.keys());
    EXPECT_EQ(overlayPresence(base, {}), base);
}

TEST_F(ChatPresenceTest, LoadsThePeopleAndLaysLivePresenceOverThem)
{
    readyAndLoaded();
    EXPECT_EQ(presence()->state().value(anna).presence, TeamPresence::busy);
    EXPECT_EQ(presence()->state().value(piotr).subscriberNumber, QStringLiteral("102"));

    // A live change applies at once, without a request.
    const int requests = peopleRequests();
    // The new map holds only 101, so Piotr at 102 keeps the presence that was loaded.
    live()->set({{QStringLiteral("101"), TeamPresence::available}});
    EXPECT_EQ(presence()->state().value(anna).presence, TeamPresence::available);
    EXPECT_EQ(presence()->state().value(piotr).presence, TeamPresence::available);
    EXPECT_EQ(peopleRequests(), requests);
}

TEST_F(ChatPresenceTest, PollsEveryMinuteOnlyInTheForeground)
{
    readyAndLoaded();
    const int loaded = peopleRequests();
    app.clock.advance(60s);
    EXPECT_TRUE(waitUntil([&] { return peopleRequests() == loaded + 1; }));
    app.lifecycle->set(AppLifecycleState::hidden);
    app.clock.advance(5min);
    // The condition never holds, so this is a fixed pause in which an unwanted poll could still
    // show up.
    waitUntil([] { return false; }, 300ms);
    EXPECT_EQ(peopleRequests(), loaded + 1);
}

TEST_F(ChatPresenceTest, AFailedLoadKeepsTheList)
{
    readyAndLoaded();
    const ChatPeople before = presence()->state();
    chat.failWith("GET", QStringLiteral("/v1/mobile/chat/people"),
                  HttpResponse::error(500, QStringLiteral("BROKEN"), QStringLiteral("Broken.")), 1);
    const int requests = peopleRequests();
    app.clock.advance(60s);
    ASSERT_TRUE(waitUntil([&] { return peopleRequests() == requests + 1; }));
    // The request may be counted before its answer is handled, so comparing the list at once could
    // pass too early.
    waitUntil([] { return false; }, 200ms);
    EXPECT_EQ(presence()->state(), before);
}

TEST_F(ChatPresenceTest, SigningOutEmptiesIt)
{
    readyAndLoaded();
    app.signOut();
    // Checked without waiting: the list is empty as soon as signOut returns, while the timers may
    // take longer to end.
    EXPECT_TRUE(presence()->state().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return app.clock.activeTimers() == 0; }));
}
