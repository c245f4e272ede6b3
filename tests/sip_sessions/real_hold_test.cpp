// Two user agents of the stack hold, resume and add video to a real call through Kamailio over
// pinned WSS, with real media: the tones stop while held and come back after, and video frames
// are decoded once it is added.
#include "support/stack_phone/stack_phone.h"

#include "platform/webrtc/peer_connection.h"
#include "talvenet/event_manager/internal_events.h"
#include "talvenet/incoming_message.h"

#include "support/kamailio/kamailio_test.h"
#include "support/run_sync.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

using namespace talvenet;
using namespace talvenet::testing;

namespace {

constexpr auto kWait = std::chrono::seconds(15);

double powerOver(StackPhone &phone, double hz, int ms)
{
    const std::size_t from = phone.received.size();
    QElapsedTimer t;
    t.start();
    waitUntil([&] { return t.elapsed() >= ms; }, std::chrono::milliseconds(ms + 2000));
    return tonePower(phone.received, from, hz);
}

std::string directionIn(const std::string &sdp)
{
    for (const char *word : {"sendrecv", "sendonly", "recvonly", "inactive"})
        if (sdp.find(std::string("a=") + word) != std::string::npos)
            return word;
    return {};
}

// What one side saw of the other's offers and its own hold changes.
struct Watch
{
    std::vector<std::string> offers; // the direction of each re-INVITE received
    std::vector<std::string> holds;  // "local", "remote", "unhold"
    std::vector<std::shared_ptr<MediaStream>> remoteStreams;
    Listener listener;

    void attach(RTCSession &session)
    {
        // As telephony does: every re-INVITE is accepted.
        session.on<EventReInvite>(listener, [this](const EventReInvite &e) {
            offers.push_back(directionIn(e.request->body.value_or("")));
            e.callback({});
        });
        session.on<EventCallHold>(listener, [this](const EventCallHold &e) {
            holds.push_back(e.originator == Originator::local ? "local" : "remote");
        });
        session.on<EventCallUnhold>(listener, [this](const auto &) { holds.push_back("unhold"); });
        session.on<EventStream>(listener, [this](const EventStream &e) {
            if (e.originator == Originator::remote)
                remoteStreams.push_back(e.stream);
        });
    }
};

quint64 framesDecoded(RTCSession &session)
{
    auto *media = dynamic_cast<halvestra::webrtc::WebRtcMediaSession *>(session.connection().get());
    if (!media)
        return 0;
    const halvestra::webrtc::RtcStatsReport report = runSync(media->connection()->getStats());
    quint64 frames = 0;
    for (const auto &entry : report)
        if (entry.type == QLatin1String("inbound-rtp") &&
            entry.values.value("kind").toString() == QLatin1String("video"))
            frames += entry.values.value("framesDecoded").toULongLong();
    return frames;
}

} // namespace

class RealHoldTest : public KamailioTest
{
protected:
    // alice calls bob, who answers; both registered first, the call confirmed on both sides and
    // each decoding the other.
    void talk(StackPhone &alice, StackPhone &bob)
    {
        bob.autoAnswer = true;
        alice.ua->start();
        bob.ua->start();
        ASSERT_TRUE(
            waitUntil([&] { return alice.has("registered") && bob.has("registered"); }, kWait))
            << kamailio->log().toStdString();
        RTCSessionOptions options;
        options.mediaConstraints = QVariantMap{{"audio", true}, {"video", false}};
        alice.ua->call("bob", options);
        ASSERT_TRUE(
            waitUntil([&] { return alice.has("confirmed") && bob.has("confirmed"); }, kWait))
            << kamailio->log().toStdString();
        ASSERT_TRUE(waitUntil(
            [&] { return alice.received.size() > 48000 && bob.received.size() > 48000; }, kWait));
    }
};

TEST_F(RealHoldTest, HoldResumeAndVideoUpgradeOfALiveCall)
{
    StackPhone alice(*kamailio, "alice", 440);
    StackPhone bob(*kamailio, "bob", 880);
    for (StackPhone *phone : {&alice, &bob}) {
        auto media = phone->engine->settings();
        media.testVideoInput = true;
        phone->engine->setSettings(media);
    }
    ASSERT_NO_FATAL_FAILURE(talk(alice, bob));
    Watch aliceSees, bobSees;
    aliceSees.attach(*alice.session);
    bobSees.attach(*bob.session);
    const double bobHears = powerOver(bob, 440, 1000);
    const double aliceHears = powerOver(alice, 880, 1000);
    ASSERT_GT(bobHears, 0.0);
    ASSERT_GT(aliceHears, 0.0);

    // alice holds: sendonly offered, recvonly answered, both directions fall silent.
    std::string answer;
    ASSERT_TRUE(alice.session->hold({}, [&](const auto &r) { answer = r->body.value_or(""); }));
    ASSERT_TRUE(waitUntil([&] { return !answer.empty(); }, kWait));
    EXPECT_EQ(bobSees.offers, (std::vector<std::string>{"sendonly"}));
    EXPECT_EQ(directionIn(answer), "recvonly");
    EXPECT_EQ(aliceSees.holds, (std::vector<std::string>{"local"}));
    EXPECT_EQ(bobSees.holds, (std::vector<std::string>{"remote"}));
    powerOver(bob, 440, 300);
    powerOver(alice, 880, 1);
    EXPECT_LT(powerOver(bob, 440, 1000), bobHears / 1000);
    EXPECT_LT(powerOver(alice, 880, 1000), aliceHears / 1000);

    // bob holds too: inactive.
    answer.clear();
    ASSERT_TRUE(waitUntil(
        [&] {
            return bob.session->hold({}, [&](const auto &r) { answer = r->body.value_or(""); });
        },
        kWait));
    ASSERT_TRUE(waitUntil([&] { return !answer.empty(); }, kWait));
    EXPECT_EQ(aliceSees.offers, (std::vector<std::string>{"inactive"}));
    EXPECT_EQ(directionIn(answer), "inactive");

    // Both resume: sendrecv again and both tones return.
    ASSERT_TRUE(waitUntil([&] { return bob.session->unhold(); }, kWait));
    ASSERT_TRUE(waitUntil([&] { return aliceSees.offers.size() == 2; }, kWait));
    EXPECT_EQ(aliceSees.offers.back(), "recvonly");
    ASSERT_TRUE(waitUntil([&] { return alice.session->unhold(); }, kWait));
    ASSERT_TRUE(waitUntil([&] { return bobSees.offers.size() == 2; }, kWait));
    EXPECT_EQ(bobSees.offers.back(), "sendrecv");
    EXPECT_EQ(aliceSees.holds, (std::vector<std::string>{"local", "remote", "unhold", "unhold"}));
    powerOver(bob, 440, 500);
    powerOver(alice, 880, 1);
    EXPECT_GT(powerOver(bob, 440, 1000), bobHears / 10);
    EXPECT_GT(powerOver(alice, 880, 1000), aliceHears / 10);

    // alice adds video: bob decodes frames, the audio goes on.
    ReOfferOptions video;
    video.mediaConstraints = QVariantMap{{"video", true}};
    bool upgraded = false;
    ASSERT_TRUE(waitUntil(
        [&] { return alice.session->renegotiate(video, [&](const auto &) { upgraded = true; }); },
        kWait));
    ASSERT_TRUE(waitUntil([&] { return upgraded; }, kWait)) << kamailio->log().toStdString();
    EXPECT_EQ(bobSees.offers.size(), 3u);
    EXPECT_TRUE(waitUntil([&] { return framesDecoded(*bob.session) > 10; }, kWait));
    EXPECT_TRUE(waitUntil([&] { return framesDecoded(*alice.session) > 10; }, kWait));
    EXPECT_GT(powerOver(bob, 440, 1000), bobHears / 10);
    EXPECT_GT(powerOver(alice, 880, 1000), aliceHears / 10);
    EXPECT_EQ(alice.session->status(), RtcSessionState::confirmed);

    bob.session->terminate();
    ASSERT_TRUE(waitUntil([&] { return alice.has("ended") && bob.has("ended"); }, kWait));
}

// Both hold at the same moment: the offers cross, both get 491 and retry. The first retry is
// answered with both holds in it (inactive, RFC 3264 section 6.1), not as if only the peer held.
TEST_F(RealHoldTest, BothHoldingAtOnceAnswerInactiveFromTheFirstAnswer)
{
    StackPhone alice(*kamailio, "alice", 440);
    StackPhone bob(*kamailio, "bob", 880);
    ASSERT_NO_FATAL_FAILURE(talk(alice, bob));
    Watch aliceSees, bobSees;
    aliceSees.attach(*alice.session);
    bobSees.attach(*bob.session);
    const double bobHears = powerOver(bob, 440, 1000);
    const double aliceHears = powerOver(alice, 880, 1000);

    std::vector<std::string> answers; // the direction of each answer, in arrival order
    ASSERT_TRUE(alice.session->hold(
        {}, [&](const auto &r) { answers.push_back(directionIn(r->body.value_or(""))); }));
    ASSERT_TRUE(bob.session->hold(
        {}, [&](const auto &r) { answers.push_back(directionIn(r->body.value_or(""))); }));
    ASSERT_TRUE(waitUntil([&] { return answers.size() == 2; }, kWait));
    EXPECT_EQ(answers, (std::vector<std::string>{"inactive", "inactive"}));
    // Each side answered the one offer that followed its 491.
    ASSERT_EQ(aliceSees.offers.size() + bobSees.offers.size(), 2u);
    EXPECT_TRUE(alice.session->isOnHold(true) && alice.session->isOnHold(false));
    EXPECT_TRUE(bob.session->isOnHold(true) && bob.session->isOnHold(false));
    powerOver(bob, 440, 300);
    powerOver(alice, 880, 1);
    EXPECT_LT(powerOver(bob, 440, 1000), bobHears / 1000);
    EXPECT_LT(powerOver(alice, 880, 1000), aliceHears / 1000);

    bob.session->terminate();
    ASSERT_TRUE(waitUntil([&] { return alice.has("ended") && bob.has("ended"); }, kWait));
}
