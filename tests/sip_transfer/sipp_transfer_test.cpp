// DTMF, INFO, REFER and in-dialog MESSAGE on the wire: a facade (alice) and sipp peers behind a
// real Kamailio. The scenarios check what alice sends; the test checks what alice made of what
// the peers sent.
#include "support/stack_phone/facade_phone.h"

#include "support/kamailio/kamailio_test.h"
#include "support/kamailio/sipp_runner.h"
#include "support/run_sync.h"
#include "support/wait_until.h"

#include "talvenet/event_manager/events.h"
#include "talvenet/incoming_message.h"
#include "talvenet/rtc_session/refer_subscriber.h"

#include <gtest/gtest.h>

using namespace talvenet;
using namespace talvenet::testing;

namespace {

constexpr auto kWait = std::chrono::seconds(20);

} // namespace

class SippTransferTest : public KamailioTest
{
protected:
    void SetUp() override
    {
        KamailioTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        alice = std::make_unique<FacadePhone>(*kamailio, "alice", 440, DtmfMode::INFO);
        runSync(alice->helper->start(alice->settings));
        ASSERT_TRUE(waitUntil([&] { return alice->helper->registered(); }, kWait))
            << kamailio->log().toStdString();
    }

    void expectPlayed(SippProcess &sipp)
    {
        const SippResult played = sipp.finish();
        EXPECT_TRUE(played.finished);
        EXPECT_EQ(played.exitCode, 0) << played.output.toStdString() << "\n"
                                      << sipp.messageLog().toStdString();
    }

    std::unique_ptr<FacadePhone> alice;
};

TEST_F(SippTransferTest, PeersDtmfReferAndMessagesInTheCall)
{
    alice->autoAnswer = true;
    SippProcess carol(sippScenario("uac_webrtc_dtmf_refer.xml"), kamailio->sipPort());
    ASSERT_TRUE(waitUntil([&] { return !alice->dtmf.empty(); }, kWait))
        << carol.messageLog().toStdString();
    EXPECT_EQ(alice->dtmf, (std::vector<std::string>{"7/160"}));
    const std::shared_ptr<RTCSession> session = alice->call->session();
    // carol's INFO may overtake her ACK on the proxy, and alice serves INFO before the ACK; she
    // sends her own INFO once the ACK has confirmed the call.
    ASSERT_TRUE(waitUntil([&] { return alice->hears("call:CONFIRMED"); }, kWait))
        << carol.messageLog().toStdString();
    // The scenario checks the INFO's body.
    alice->call->sendDTMF("5");
    expectPlayed(carol);
    ASSERT_TRUE(waitUntil([&] { return alice->hears("call:ENDED"); }, kWait));

    // The transfer to another domain was declined (the scenario read the 603) and placed no
    // call; the sips one never reached the facade.
    EXPECT_EQ(std::count(alice->heard.begin(), alice->heard.end(), "call:REFER"), 1);
    EXPECT_EQ(std::count(alice->heard.begin(), alice->heard.end(), "call:CALL_INITIATION"), 1);
    ASSERT_EQ(alice->messages.size(), 2u);
    EXPECT_EQ(alice->messages[0].request->body, "in the call");
    EXPECT_EQ(alice->messages[0].session, session);
    EXPECT_EQ(alice->messages[1].request->body, "forged");
    EXPECT_EQ(alice->messages[1].session, nullptr);
    EXPECT_TRUE(alice->helper->calls().empty());
}

TEST_F(SippTransferTest, ReferBeforeTheAckIsFollowedAndACrossingReinviteWaits)
{
    alice->autoAnswer = true;
    SippProcess carol(sippScenario("uac_webrtc_refer_before_ack.xml"), kamailio->sipPort());
    // The scenario checks the 202, the two NOTIFYs of the transfer to dave (whom the proxy does
    // not know) and the 491; its BYE is answered 200 only in a confirmed call.
    expectPlayed(carol);
    ASSERT_TRUE(waitUntil([&] { return alice->hears("call:ENDED"); }, kWait));
    EXPECT_EQ(std::count(alice->heard.begin(), alice->heard.end(), "call:REFER"), 1);
    EXPECT_EQ(std::count(alice->heard.begin(), alice->heard.end(), "call:CALL_INITIATION"), 2);
    EXPECT_TRUE(alice->hears("call:CONFIRMED"));
    EXPECT_FALSE(alice->hears("reinvite"));
    const auto ended = std::find_if(alice->callStates.begin(), alice->callStates.end(),
                                    [](const auto &state) { return state.first == "call:ENDED"; });
    ASSERT_NE(ended, alice->callStates.end());
    EXPECT_EQ(ended->second, (ErrorCause{200, "Terminated", "BYE Received"}));
}

TEST_F(SippTransferTest, ReferOutIsReportedByThePeersNotifies)
{
    const QString port = QString::number(freeUdpPort());
    const SippResult registered =
        runSipp(sippScenario("reg.xml"), kamailio->sipPort(), {"-p", port});
    ASSERT_EQ(registered.exitCode, 0) << registered.output.toStdString();
    SippProcess bob(sippScenario("uas_webrtc_refer.xml"), kamailio->sipPort(), {"-p", port});

    ASSERT_TRUE(runSync(alice->helper->call("bob", true)));
    ASSERT_TRUE(waitUntil([&] { return alice->hears("call:CONFIRMED"); }, kWait))
        << bob.messageLog().toStdString();
    ReferOptions attended;
    attended.replaces = ReplacesDialog{"abc@h.example", "tt1", "ff2"};
    const std::shared_ptr<ReferSubscriber> subscriber =
        alice->call->session()->refer("carol", attended);
    ASSERT_TRUE(subscriber);
    std::vector<std::string> outcomes;
    int accepted202 = 0;
    Listener watch;
    // bob sends his first NOTIFY right after the 202 and the proxy may pass it first: the
    // reports keep their order, the 202 may fall anywhere among them.
    subscriber->on<EventReferRequestSucceeded>(watch, [&](const auto &) { ++accepted202; });
    subscriber->on<EventReferTrying>(watch, [&](const auto &) { outcomes.push_back("trying"); });
    subscriber->on<EventReferProgress>(watch,
                                       [&](const auto &) { outcomes.push_back("progress"); });
    subscriber->on<EventReferAccepted>(watch,
                                       [&](const auto &) { outcomes.push_back("accepted"); });
    subscriber->on<EventReferFailed>(watch, [&](const auto &) { outcomes.push_back("failed"); });
    expectPlayed(bob);
    ASSERT_TRUE(waitUntil([&] { return alice->hears("call:ENDED"); }, kWait));
    EXPECT_EQ(accepted202, 1);
    EXPECT_EQ(outcomes, (std::vector<std::string>{"trying", "progress", "accepted"}));
    EXPECT_EQ(alice->callStates.back().second, (ErrorCause{200, "Terminated", "BYE Received"}));
}
