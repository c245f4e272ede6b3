// Calls between a user agent of the stack (alice, real media engine) and sipp peers behind a real
// Kamailio. sipp carries a canned WebRTC description and no media; its scenarios check the wire,
// and its message log shows what reached it.
#include "support/stack_phone/stack_phone.h"

#include "support/kamailio/kamailio_test.h"
#include "support/kamailio/sipp_runner.h"
#include "support/wait_until.h"
#include "talvenet/event_manager/internal_events.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace talvenet;
using namespace talvenet::testing;

namespace {

constexpr auto kWait = std::chrono::seconds(15);

RTCSessionOptions audioOnly()
{
    RTCSessionOptions options;
    options.mediaConstraints = QVariantMap{{"audio", true}, {"video", false}};
    return options;
}

// How many messages sipp received that start with `startLine` (retransmissions included).
int receivedCount(const SippProcess &sipp, const QString &startLine)
{
    const QRegularExpression received("message received \\[\\d+\\] bytes :\\s+" +
                                      QRegularExpression::escape(startLine));
    return int(sipp.messageLog().count(received));
}

} // namespace

class SippCallTest : public KamailioTest
{
protected:
    void SetUp() override
    {
        KamailioTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        alice = std::make_unique<StackPhone>(*kamailio, "alice", 440, QStringLiteral("none"));
        alice->ua->start();
        ASSERT_TRUE(waitUntil([&] { return alice->has("registered"); }, kWait))
            << kamailio->log().toStdString();
    }

    // A sipp phone registered as bob that plays `scenario` in the background.
    std::unique_ptr<SippProcess> startBob(const QString &scenario, const QStringList &extra = {})
    {
        const QString port = QString::number(freeUdpPort());
        const SippResult registered =
            runSipp(sippScenario("reg.xml"), kamailio->sipPort(), {"-p", port});
        EXPECT_EQ(registered.exitCode, 0) << registered.output.toStdString();
        return std::make_unique<SippProcess>(sippScenario(scenario), kamailio->sipPort(),
                                             QStringList{"-p", port} + extra);
    }

    void expectPlayed(SippProcess &sipp)
    {
        const SippResult played = sipp.finish();
        EXPECT_TRUE(played.finished);
        EXPECT_EQ(played.exitCode, 0) << played.output.toStdString() << "\n"
                                      << sipp.messageLog().toStdString();
    }

    bool ended() const { return alice->has("ended") || alice->has("failed"); }

    std::unique_ptr<StackPhone> alice;
};

// --- alice calls sipp ----------------------------------------------------------------------

TEST_F(SippCallTest, AnsweredCallAcknowledgesEach200AndEndsOnTheCalleesBye)
{
    auto bob = startBob("uas_webrtc_answer.xml", {"-nr"});
    alice->ua->call("bob", audioOnly());
    ASSERT_TRUE(waitUntil([&] { return alice->has("confirmed"); }, kWait))
        << "DEBUG" << bob->finish().output.toStdString() << bob->messageLog().toStdString()
        << kamailio->log().toStdString();
    expectPlayed(*bob);
    ASSERT_TRUE(waitUntil([&] { return ended(); }));
    EXPECT_EQ(alice->events,
              (std::vector<std::string>{"registered", "progress", "confirmed", "ended"}));
    EXPECT_EQ(alice->endCause, (ErrorCause{200, "Terminated", "BYE Received"}));
    EXPECT_EQ(alice->endOriginator, Originator::remote);
    // The 200 and its copy each got their ACK.
    EXPECT_EQ(receivedCount(*bob, "ACK "), 2);
    EXPECT_TRUE(alice->ua->sessions().empty());
}

TEST_F(SippCallTest, EarlyAnswerThenAnswerAndTheCallerHangsUp)
{
    auto bob = startBob("uas_webrtc_early.xml");
    alice->ua->call("bob", audioOnly());
    ASSERT_TRUE(waitUntil([&] { return alice->has("confirmed"); }, kWait));
    alice->session->terminate();
    expectPlayed(*bob);
    EXPECT_EQ(alice->endCause, (ErrorCause{200, "Terminated", "Terminated by local"}));
    EXPECT_TRUE(alice->ua->sessions().empty());
}

TEST_F(SippCallTest, AnswerWithoutSdpIsAcknowledgedAndHungUpWithItsReason)
{
    // The scenario checks the BYE's Reason.
    auto bob = startBob("uas_answer_no_sdp.xml");
    alice->ua->call("bob", audioOnly());
    expectPlayed(*bob);
    ASSERT_TRUE(waitUntil([&] { return ended(); }));
    EXPECT_EQ(alice->endCause, (ErrorCause{400, "Bad Media Description", "Missing SDP"}));
    EXPECT_TRUE(alice->ua->sessions().empty());
}

// A row per test: each registers its own sipp as bob, and a stale registration would fork the
// next call to a phone that is gone.
struct Refusal
{
    const char *scenario;
    ErrorCause cause;
};

class SippRefusalTest : public SippCallTest, public ::testing::WithParamInterface<Refusal>
{};

TEST_P(SippRefusalTest, EndsTheCallWithItsCause)
{
    auto bob = startBob(GetParam().scenario);
    alice->ua->call("bob", audioOnly());
    expectPlayed(*bob);
    ASSERT_TRUE(waitUntil([&] { return alice->has("failed"); }));
    EXPECT_EQ(alice->endCause, GetParam().cause);
    EXPECT_EQ(alice->endOriginator, Originator::remote);
    EXPECT_TRUE(alice->ua->sessions().empty());
}

INSTANTIATE_TEST_SUITE_P(Responses, SippRefusalTest,
                         ::testing::Values(Refusal{"uas_busy.xml", {486, "Busy", "Busy Here"}},
                                           Refusal{"uas_decline.xml",
                                                   {603, "Rejected", "Decline"}}));

class SippCancelTest : public SippCallTest, public ::testing::WithParamInterface<bool>
{};

TEST_P(SippCancelTest, TerminateOnceTheInviteIsOutCancelsIt)
{
    const bool afterRinging = GetParam();
    // Before the ringing, bob takes a second to ring.
    auto bob = startBob("uas_cancelled.xml", {"-d", afterRinging ? "0" : "1000"});
    // The proxy's 100 Trying follows the INVITE at once: the hang-up that must come before it
    // is made as the INVITE leaves.
    Listener sending;
    bool terminated = false;
    if (!afterRinging) {
        alice->ua->on<EventNewRTCSession>(sending, [&](const EventNewRTCSession &e) {
            RTCSession *session = e.session.get();
            session->on<EventSending>(sending, [&terminated, session](const EventSending &) {
                EXPECT_EQ(session->status(), RtcSessionState::inviteSent);
                session->terminate();
                terminated = true;
            });
        });
    }
    alice->ua->call("bob", audioOnly());
    if (afterRinging) {
        ASSERT_TRUE(waitUntil([&] { return alice->has("progress"); }, kWait));
        alice->session->terminate();
    } else {
        ASSERT_TRUE(waitUntil([&] { return terminated; }, kWait));
    }
    // Before a provisional response the CANCEL waits for one.
    expectPlayed(*bob);
    ASSERT_TRUE(waitUntil([&] { return ended(); }));
    EXPECT_EQ(alice->endCause, (ErrorCause{100, "Canceled", "Canceled by local"}));
    EXPECT_EQ(receivedCount(*bob, "CANCEL "), 1);
    EXPECT_TRUE(waitUntil([&] { return alice->ua->sessions().empty(); }));
}

INSTANTIATE_TEST_SUITE_P(States, SippCancelTest, ::testing::Values(false, true),
                         [](const auto &info) {
                             return std::string(info.param ? "Ringing" : "InviteSent");
                         });

// bob answers as alice hangs up: his 200 comes after her CANCEL. It is acknowledged and the call
// ended with a BYE (RFC 3261 sections 9.1 and 13.2.2.4); the CANCEL has no empty Reason.
TEST_F(SippCallTest, AnswerCrossingTheHangUpIsAcknowledgedThenEndedWithABye)
{
    // The scenario wants the ACK, then the BYE.
    auto bob = startBob("uas_answer_crossing_cancel.xml");
    alice->ua->call("bob", audioOnly());
    ASSERT_TRUE(waitUntil([&] { return alice->has("progress"); }, kWait));
    alice->session->terminate();
    EXPECT_TRUE(waitUntil([&] { return !bob->running(); }, std::chrono::seconds(1)))
        << bob->messageLog().toStdString();
    expectPlayed(*bob);
    EXPECT_EQ(alice->events, (std::vector<std::string>{"registered", "progress", "failed"}));
    EXPECT_EQ(alice->endCause, (ErrorCause{100, "Canceled", "Canceled by local"}));
    EXPECT_EQ(receivedCount(*bob, "ACK "), 1);
    EXPECT_EQ(receivedCount(*bob, "BYE "), 1);
    EXPECT_TRUE(waitUntil([&] { return alice->ua->sessions().empty(); }));
}

// bob is registered twice; the proxy forks the INVITE and both phones answer.
TEST_F(SippCallTest, SecondForkIsAcknowledgedAndHungUpWhileTheCallGoesOn)
{
    auto first = startBob("uas_webrtc_fork.xml");
    auto second = startBob("uas_webrtc_fork.xml");
    alice->ua->call("bob", audioOnly());
    ASSERT_TRUE(waitUntil([&] { return alice->has("confirmed"); }, kWait));
    ASSERT_TRUE(waitUntil([&] { return !first->running() || !second->running(); }, kWait));
    SippProcess &loser = first->running() ? *second : *first;
    SippProcess &winner = first->running() ? *first : *second;
    expectPlayed(loser);
    EXPECT_EQ(receivedCount(loser, "BYE "), 1);
    EXPECT_FALSE(ended());
    EXPECT_EQ(alice->session->status(), RtcSessionState::confirmed);
    EXPECT_TRUE(winner.running());
    EXPECT_EQ(receivedCount(winner, "BYE "), 0);

    alice->session->terminate();
    expectPlayed(winner);
    EXPECT_EQ(alice->endCause, (ErrorCause{200, "Terminated", "Terminated by local"}));
}

// --- ICE on loopback ------------------------------------------------------------------------

TEST_F(SippCallTest, ConnectivityChecksThatAllFailEndTheEstablishedCall)
{
    // The scenario checks the BYE's Reason.
    auto bob = startBob("uas_closed_candidate.xml");
    alice->ua->call("bob", audioOnly());
    ASSERT_TRUE(waitUntil([&] { return alice->has("confirmed"); }, kWait));
    expectPlayed(*bob);
    ASSERT_TRUE(waitUntil([&] { return ended(); }));
    EXPECT_EQ(alice->endCause, (ErrorCause{408, "RTP Timeout", "ICE Connection Failed"}));
}

TEST_F(SippCallTest, RelayOnlyCallWhoseTurnServerNeverAnswersFailsBeforeTheInvite)
{
    RTCSessionOptions options = audioOnly();
    // Nothing listens on port 9 of loopback: no relay candidate ever comes.
    options.pcConfig = QVariantMap{
        {"iceTransportPolicy", "relay"},
        {"iceServers", QVariantList{QVariantMap{{"urls", "turn:127.0.0.1:9?transport=udp"},
                                                {"username", "user"},
                                                {"credential", "secret"}}}}};
    alice->ua->call("bob", options);
    ASSERT_TRUE(waitUntil([&] { return alice->has("failed"); }, kWait));
    EXPECT_EQ(alice->endCause, (ErrorCause{500, "WebRTC Error", "Can't create local SDP"}));
    EXPECT_EQ(alice->endOriginator, Originator::local);
    EXPECT_TRUE(alice->ua->sessions().empty());
}

// --- sipp calls alice ----------------------------------------------------------------------

TEST_F(SippCallTest, IncomingOfferAnsweredAcknowledgedAtOnceOrLateAndEndedByTheCaller)
{
    alice->autoAnswer = true;
    for (const int ackDelayMs : {0, 1800}) {
        SCOPED_TRACE(ackDelayMs);
        alice->events.clear();
        SippProcess carol(sippScenario("uac_webrtc_offer.xml"), kamailio->sipPort(),
                          {"-d", QString::number(ackDelayMs)});
        expectPlayed(carol);
        ASSERT_TRUE(waitUntil([&] { return ended(); }));
        EXPECT_EQ(alice->events, (std::vector<std::string>{"progress", "confirmed", "ended"}));
        EXPECT_EQ(alice->endCause, (ErrorCause{200, "Terminated", "BYE Received"}));
        EXPECT_EQ(alice->endOriginator, Originator::remote);
        // While the ACK is late the 200 is repeated at 0.5 and 1.5 s.
        EXPECT_GE(receivedCount(carol, "SIP/2.0 200"), ackDelayMs ? 3 : 1);
        EXPECT_TRUE(alice->ua->sessions().empty());
    }
}

TEST_F(SippCallTest, IncomingInviteWithoutOfferGetsTheOfferInThe200)
{
    // The scenario checks the offer in the 200 and answers in its ACK.
    alice->autoAnswer = true;
    SippProcess carol(sippScenario("uac_webrtc_no_sdp.xml"), kamailio->sipPort());
    expectPlayed(carol);
    ASSERT_TRUE(waitUntil([&] { return ended(); }));
    EXPECT_EQ(alice->events,
              (std::vector<std::string>{"registered", "progress", "confirmed", "ended"}));
    EXPECT_EQ(alice->endCause, (ErrorCause{200, "Terminated", "BYE Received"}));
}

TEST_F(SippCallTest, AckThatNeverComesEndsTheCallAfterTheRepeats)
{
    alice->autoAnswer = true;
    SippProcess carol(sippScenario("uac_webrtc_no_ack.xml"), kamailio->sipPort(), {}, 45000);
    expectPlayed(carol);
    ASSERT_TRUE(waitUntil([&] { return ended(); }));
    EXPECT_EQ(alice->endCause,
              (ErrorCause{408, "No ACK", "no ACK received, terminating the session"}));
    // The 200 went out at 0, 0.5, 1.5, 3.5, 7.5, 11.5, 15.5 s and on until the BYE.
    EXPECT_GE(receivedCount(carol, "SIP/2.0 200"), 7);
    EXPECT_EQ(receivedCount(carol, "BYE "), 1);
    EXPECT_TRUE(alice->ua->sessions().empty());
}

TEST_F(SippCallTest, CancelAnsweredElsewhereEndsTheRingingWithItsReason)
{
    SippProcess carol(sippScenario("uac_cancel_elsewhere.xml"), kamailio->sipPort(),
                      {"-s", "alice"});
    expectPlayed(carol);
    ASSERT_TRUE(waitUntil([&] { return ended(); }));
    EXPECT_EQ(alice->endCause,
              (ErrorCause{487, "Canceled", "SIP;cause=200;text=\"Call completed elsewhere\""}));
    EXPECT_EQ(alice->endOriginator, Originator::remote);
    EXPECT_EQ(receivedCount(carol, "SIP/2.0 487"), 1);
    EXPECT_TRUE(alice->ua->sessions().empty());
}

// An offer without audio or video is the caller's fault: 488 (RFC 3261 section 13.3.1.3) and a
// cause of its own, not a capture failure of this side.
TEST_F(SippCallTest, UnusableOfferIsRefusedAsNotAcceptable)
{
    alice->autoAnswer = true;
    const std::vector<std::pair<const char *, QString>> offers{
        {"not a description", "this is not a session description"},
        {"no media", "v=0\r\no=carol 1 1 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0"},
    };
    for (const auto &[name, offer] : offers) {
        SCOPED_TRACE(name);
        alice->events.clear();
        SippProcess carol(sippScenario("uac_unusable_offer.xml"), kamailio->sipPort(),
                          {"-key", "offer", offer});
        expectPlayed(carol);
        ASSERT_TRUE(waitUntil([&] { return ended(); }));
        EXPECT_EQ(alice->events, (std::vector<std::string>{"progress", "failed"}));
        EXPECT_EQ(alice->endCause, (ErrorCause{488, "Incompatible SDP", "Not Acceptable Here"}));
        EXPECT_EQ(alice->endOriginator, Originator::remote);
        EXPECT_TRUE(waitUntil([&] { return alice->ua->sessions().empty(); }));
    }
}

// A user agent torn down in the middle of a call ends the call where it stands: the media's
// report of its own closing must not start a hang-up through the going user agent.
TEST_F(SippCallTest, UserAgentGoneWhileTheCallRingsEndsItQuietly)
{
    auto bob = startBob("uas_cancelled.xml");
    alice->ua->call("bob", audioOnly());
    ASSERT_TRUE(waitUntil([&] { return alice->has("progress"); }, kWait));
    const std::shared_ptr<RTCSession> session = alice->session;
    alice.reset();
    EXPECT_EQ(session->status(), RtcSessionState::terminated);
}

// --- offers inside the call ----------------------------------------------------------------

TEST_F(SippCallTest, PeerOffersInsideTheCallAreAnsweredByKind)
{
    // The scenario checks each answer: recvonly and inactive to the holds, our offer in the 200
    // of the re-INVITE without one, UPDATE with and without offer, Session-Expires taken as it
    // is, m=text at port 0, and 486 to the INVITE that would replace the call only while it
    // rang.
    alice->autoAnswer = true;
    std::vector<std::string> holds;
    int replaces = 0;
    Listener watch;
    alice->ua->on<EventNewRTCSession>(watch, [&](const EventNewRTCSession &e) {
        e.session->on<EventCallHold>(watch, [&](const auto &) { holds.push_back("hold"); });
        e.session->on<EventCallUnhold>(watch, [&](const auto &) { holds.push_back("unhold"); });
        e.session->on<EventReplaces>(watch, [&](const auto &) { ++replaces; });
    });
    SippProcess carol(sippScenario("uac_webrtc_reoffers.xml"), kamailio->sipPort());
    expectPlayed(carol);
    ASSERT_TRUE(waitUntil([&] { return ended(); }));
    EXPECT_EQ(holds, (std::vector<std::string>{"hold", "unhold"}));
    EXPECT_EQ(replaces, 1);
    EXPECT_EQ(alice->endCause, (ErrorCause{200, "Terminated", "BYE Received"}));
    EXPECT_TRUE(alice->ua->sessions().empty());
}

TEST_F(SippCallTest, HoldMeetsGlareThenRefusalsAndADialogError)
{
    auto bob = startBob("uas_webrtc_hold.xml");
    alice->ua->call("bob", audioOnly());
    ASSERT_TRUE(waitUntil([&] { return alice->has("confirmed"); }, kWait));
    std::vector<std::string> holds;
    alice->session->on<EventCallHold>(alice->listener,
                                      [&](const auto &) { holds.push_back("hold"); });
    alice->session->on<EventCallUnhold>(alice->listener,
                                        [&](const auto &) { holds.push_back("unhold"); });

    // 491 first: alice chose the Call-ID, so the retry waits 2.1 to 4 s.
    QElapsedTimer sinceHold;
    sinceHold.start();
    bool held = false;
    ASSERT_TRUE(alice->session->hold({}, [&](const auto &) { held = true; }));
    ASSERT_TRUE(waitUntil([&] { return held; }, kWait)) << bob->messageLog().toStdString();
    EXPECT_GE(sinceHold.elapsed(), 2100);
    EXPECT_TRUE(alice->session->isOnHold(true));

    // 488: the call stays up and held.
    ASSERT_TRUE(waitUntil([&] { return alice->session->unhold(); }, kWait));
    ASSERT_TRUE(waitUntil([&] { return holds.size() == 3; }, kWait));
    EXPECT_EQ(holds, (std::vector<std::string>{"hold", "unhold", "hold"}));
    EXPECT_EQ(alice->session->status(), RtcSessionState::confirmed);

    // 481: the dialog is gone, the call ends.
    ASSERT_TRUE(waitUntil([&] { return alice->session->unhold(); }, kWait));
    expectPlayed(*bob);
    ASSERT_TRUE(waitUntil([&] { return ended(); }, kWait));
    EXPECT_EQ(alice->endCause, (ErrorCause{500, "Dialog Error", "Dialog Error"}));
}

TEST_F(SippCallTest, SessionTimerRefreshesThenEndsTheCallTheCallerStopsRefreshing)
{
    // 30 s to the refresh, 66 s more to the expiry: the shortest interval RFC 4028 allows.
    alice->autoAnswer = true;
    SippProcess carol(sippScenario("uac_webrtc_session_timer.xml"), kamailio->sipPort(), {},
                      120000);
    expectPlayed(carol);
    ASSERT_TRUE(waitUntil([&] { return ended(); }));
    EXPECT_EQ(alice->endCause, (ErrorCause{408, "Request Timeout", "Session Timer Expired"}));
    EXPECT_EQ(alice->endOriginator, Originator::local);
    EXPECT_TRUE(alice->ua->sessions().empty());
}
