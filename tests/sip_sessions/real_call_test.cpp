// Two user agents of the stack call each other through a real Kamailio over pinned WSS, with
// real media: each hears the other's tone, mute silences what the other side receives, and a
// BYE ends both.
#include "support/stack_phone/stack_phone.h"

#include "support/kamailio/kamailio_test.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace talvenet;
using namespace talvenet::testing;

namespace {

constexpr auto kWait = std::chrono::seconds(15);

// Waits `ms` of wall time and gives the tone power received meanwhile.
double powerOver(StackPhone &phone, double hz, int ms)
{
    const std::size_t from = phone.received.size();
    QElapsedTimer t;
    t.start();
    waitUntil([&] { return t.elapsed() >= ms; }, std::chrono::milliseconds(ms + 2000));
    return tonePower(phone.received, from, hz);
}

} // namespace

class RealCallTest : public KamailioTest
{};

TEST_F(RealCallTest, AliceAndBobHearEachOtherAndHangUp)
{
    StackPhone alice(*kamailio, "alice", 440);
    StackPhone bob(*kamailio, "bob", 880);
    bob.autoAnswer = true;
    alice.ua->start();
    bob.ua->start();
    ASSERT_TRUE(waitUntil([&] { return alice.has("registered") && bob.has("registered"); }, kWait))
        << kamailio->log().toStdString();

    RTCSessionOptions options;
    options.mediaConstraints = QVariantMap{{"audio", true}, {"video", false}};
    bob.clock.restart();
    alice.ua->call("bob", options);
    ASSERT_TRUE(waitUntil([&] { return alice.has("confirmed") && bob.has("confirmed"); }, kWait))
        << kamailio->log().toStdString();
    ASSERT_TRUE(waitUntil(
        [&] { return alice.received.size() > 48000 && bob.received.size() > 48000; }, kWait));

    // Set-up time on loopback, for the record: call() to the first audio bob decodes.
    std::printf("call() to first decoded audio on the callee: %lld ms\n",
                static_cast<long long>(bob.firstAudioMs));

    // Each side decodes the other's tone, not its own.
    EXPECT_GT(powerOver(bob, 440, 1000), 100 * powerOver(bob, 880, 1));
    const double bobHears = powerOver(bob, 440, 1000);
    const double aliceHears = powerOver(alice, 880, 1000);
    EXPECT_GT(aliceHears, 100 * tonePower(alice.received, alice.received.size() - 48000, 440));
    EXPECT_GT(bobHears, 0.0);

    alice.session->mute();
    powerOver(bob, 440, 300); // what was in flight
    EXPECT_LT(powerOver(bob, 440, 1000), bobHears / 1000);
    alice.session->unmute();
    powerOver(bob, 440, 300);
    EXPECT_GT(powerOver(bob, 440, 1000), bobHears / 10);

    bob.session->terminate();
    ASSERT_TRUE(waitUntil([&] { return alice.has("ended") && bob.has("ended"); }, kWait));
    EXPECT_EQ(alice.endCause, (ErrorCause{200, "Terminated", "BYE Received"}));
    EXPECT_EQ(alice.endOriginator, Originator::remote);
    EXPECT_EQ(bob.endCause, (ErrorCause{200, "Terminated", "Terminated by local"}));
    EXPECT_TRUE(alice.ua->sessions().empty());
    EXPECT_TRUE(bob.ua->sessions().empty());
}

// bob's 200 is on its way when alice hangs up the ringing call: her CANCEL crosses it. The 200 is
// acknowledged and the call ended with a BYE (RFC 3261 sections 9.1 and 13.2.2.4), so bob's call
// ends at once as a normal hang-up instead of waiting for media that never comes.
TEST_F(RealCallTest, HangUpCrossingTheAnswerEndsBothSidesAtOnce)
{
    StackPhone alice(*kamailio, "alice", 440);
    StackPhone bob(*kamailio, "bob", 880);
    alice.ua->start();
    bob.ua->start();
    ASSERT_TRUE(waitUntil([&] { return alice.has("registered") && bob.has("registered"); }, kWait))
        << kamailio->log().toStdString();

    Listener crossing;
    QElapsedTimer sinceHangUp;
    // bob answers once alice has heard him ring, so her hang-up is one of a ringing call.
    alice.ua->on<EventNewRTCSession>(crossing, [&](const EventNewRTCSession &e) {
        e.session->on<EventCallProgress>(crossing, [&](const EventCallProgress &) {
            RTCSessionOptions answer;
            answer.mediaConstraints = QVariantMap{{"audio", true}, {"video", false}};
            startSessionTask(bob.session->answer(answer));
        });
    });
    bob.ua->on<EventNewRTCSession>(crossing, [&](const EventNewRTCSession &e) {
        // The 200 has left bob; alice has not read it yet (one thread runs both).
        e.session->on<EventCallAccepted>(crossing, [&](const EventCallAccepted &) {
            sinceHangUp.start();
            alice.session->terminate();
        });
    });
    RTCSessionOptions options;
    options.mediaConstraints = QVariantMap{{"audio", true}, {"video", false}};
    alice.ua->call("bob", options);

    ASSERT_TRUE(waitUntil([&] { return sinceHangUp.isValid(); }, kWait));
    ASSERT_TRUE(
        waitUntil([&] { return bob.has("ended") || bob.has("failed"); }, std::chrono::seconds(1)))
        << "bob is still in the call " << sinceHangUp.elapsed() << " ms after the hang-up";
    EXPECT_EQ(alice.events, (std::vector<std::string>{"registered", "progress", "failed"}));
    EXPECT_EQ(alice.endCause, (ErrorCause{100, "Canceled", "Canceled by local"}));
    // bob saw the ACK (his call confirmed), then the BYE.
    EXPECT_EQ(bob.events,
              (std::vector<std::string>{"registered", "progress", "confirmed", "ended"}));
    EXPECT_EQ(bob.endCause, (ErrorCause{200, "Terminated", "BYE Received"}));
    EXPECT_EQ(bob.endOriginator, Originator::remote);
    EXPECT_TRUE(
        waitUntil([&] { return alice.ua->sessions().empty() && bob.ua->sessions().empty(); }));
}
