// Calls on the real engine: a busy peer's 8 s notice, a dial that waits for the registration, a
// ringing call answered elsewhere, a peer that transfers this side to a third agent, and a peer
// that connects the party it holds to this side after consulting it.
#include "phone_flow_fixture.h"

#include "features/phone/phone_engine_provider.h"
#include "features/phone/talvenet_phone_engine.h"
#include "talvenet/outgoing_request.h"
#include "talvenet/rtc_session/rtc_session.h"

using namespace halvestra;
using namespace std::chrono_literals;
using talvenet::testing::SippProcess;
using talvenet::testing::sippScenario;

class CallRowTest : public PhoneFlowTest
{
protected:
    // Every status the phone passes through from now on.
    void recordStatuses()
    {
        QObject::connect(phone(), &ControllerBase::stateChanged, phone(), [this] {
            if (seen.isEmpty() || seen.last() != status())
                seen.append(status());
        });
    }
    QList<PhoneStatus> seen;
};

TEST_F(CallRowTest, ABusyPeerShowsBusyForEightSeconds)
{
    ASSERT_TRUE(online());
    const QString port = registerSippAsBob();
    SippProcess bob(sippScenario(QStringLiteral("uas_busy.xml")), network->kamailio().sipPort(),
                    {"-p", port});
    call(QStringLiteral("bob"));
    ASSERT_TRUE(waitUntil([&] { return phone()->state().error == PhoneError::busy; }, kWait));
    EXPECT_EQ(status(), PhoneStatus::ready);
    EXPECT_EQ(bob.finish().exitCode, 0) << bob.messageLog().toStdString();

    app->clock->advance(7999ms);
    EXPECT_FALSE(waitUntil([&] { return !phone()->state().error; }, 200ms));
    app->clock->advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return !phone()->state().error; }, kWait));
    EXPECT_EQ(status(), PhoneStatus::ready);
}

TEST_F(CallRowTest, ADialBeforeTheRegistrationWaitsForIt)
{
    routes->sessionAnswer = HttpResponse::ofMode(HttpResponse::Mode::hold);
    auto alice = colleague("alice");
    phone();
    app->signIn();
    ASSERT_TRUE(waitUntil([&] { return app->pbx.server().heldCount() == 1; }, kWait));
    ASSERT_EQ(status(), PhoneStatus::connecting);
    call(QStringLiteral("alice"));
    ASSERT_TRUE(reaches(PhoneStatus::calling));
    EXPECT_FALSE(alice->hears("call:CALL_INITIATION"));

    // The account arrives, the phone registers, and only then is alice dialled.
    routes->sessionAnswer.reset();
    app->pbx.server().releaseHeld(routes->account());
    ASSERT_TRUE(reaches(PhoneStatus::inCall)) << network->kamailio().log().toStdString();
    EXPECT_EQ(phone()->state().remoteNumber, QStringLiteral("alice"));
    const QString log = network->kamailio().log();
    EXPECT_TRUE(log.contains("registering")) << log.toStdString();
    phone()->hangUp();
    ASSERT_TRUE(reaches(PhoneStatus::ready));
}

TEST_F(CallRowTest, ACallAnsweredElsewhereEndsWithoutAnError)
{
    ASSERT_TRUE(online());
    recordStatuses();
    SippProcess carol(sippScenario(QStringLiteral("uac_cancel_elsewhere.xml")),
                      network->kamailio().sipPort(), {"-s", "101"});
    ASSERT_TRUE(waitUntil([&] { return seen.contains(PhoneStatus::incoming); }, kWait))
        << network->kamailio().log().toStdString();
    EXPECT_EQ(carol.finish().exitCode, 0) << carol.messageLog().toStdString();
    ASSERT_TRUE(reaches(PhoneStatus::ready));
    EXPECT_EQ(phone()->state().error, std::nullopt);
    EXPECT_EQ(seen, (QList<PhoneStatus>{PhoneStatus::incoming, PhoneStatus::ready}));
}

// alice, in a call with this side, transfers it to bob by REFER.
class PeerTransferRowTest : public PhoneFlowTest
{
protected:
    void referToBob(FacadePhone &alice)
    {
        alice.call->session()->refer("sip:bob@" + std::string(TalvenetPhoneEngine::kSipDomain));
    }
};

TEST_F(PeerTransferRowTest, TheAppEndsWithOneCallToTheThirdAgent)
{
    ASSERT_TRUE(online());
    auto alice = colleague("alice");
    auto bob = colleague("bob");
    call(QStringLiteral("alice"));
    ASSERT_TRUE(reaches(PhoneStatus::inCall));

    referToBob(*alice);
    ASSERT_TRUE(waitUntil([&] { return bob->hears("call:CONFIRMED"); }, kWait));
    ASSERT_TRUE(waitUntil([&] { return alice->hears("call:ENDED"); }, kWait));
    ASSERT_TRUE(
        waitUntil([&] { return phone()->state().remoteNumber == QStringLiteral("bob"); }, kWait));
    EXPECT_EQ(status(), PhoneStatus::inCall);
    EXPECT_EQ(phone()->state().error, std::nullopt);

    // The call shown is the one call there is: hanging it up leaves nothing running.
    phone()->hangUp();
    ASSERT_TRUE(waitUntil([&] { return bob->hears("call:ENDED"); }, kWait));
    ASSERT_TRUE(reaches(PhoneStatus::ready));
}

TEST_F(PeerTransferRowTest, ABusyThirdAgentLeavesTheFirstCall)
{
    ASSERT_TRUE(online());
    auto alice = colleague("alice");
    const QString port = registerSippAsBob();
    SippProcess bob(sippScenario(QStringLiteral("uas_busy.xml")), network->kamailio().sipPort(),
                    {"-p", port});
    call(QStringLiteral("alice"));
    ASSERT_TRUE(reaches(PhoneStatus::inCall));
    const PhoneState during = phone()->state();

    referToBob(*alice);
    EXPECT_EQ(bob.finish().exitCode, 0) << bob.messageLog().toStdString();
    EXPECT_FALSE(waitUntil([&] { return phone()->state() != during; }, 500ms));
    EXPECT_FALSE(alice->hears("call:ENDED"));
    phone()->hangUp();
    ASSERT_TRUE(waitUntil([&] { return alice->hears("call:ENDED"); }, kWait));
    ASSERT_TRUE(reaches(PhoneStatus::ready));
}

// alice talks to bob, consults this side and then connects bob to it: bob's INVITE carries
// Replaces naming alice's call here, and takes that call's place.
class ConsultedPartyRowTest : public PhoneFlowTest
{
protected:
    static constexpr double kAppTone = 440;
    static constexpr double kAliceTone = 880;
    static constexpr double kBobTone = 660;

    std::unique_ptr<FacadePhone> peer(const std::string &user, double toneHz)
    {
        auto phone = network->peer(user, toneHz);
        EXPECT_TRUE(network->registered(*phone)) << network->kamailio().log().toStdString();
        return phone;
    }
    TalvenetPhoneEngine *engine()
    {
        return static_cast<TalvenetPhoneEngine *>(app->container->read(phoneEngineProvider).get());
    }
    // Every call the engine starts from now on is heard through `tap`.
    void tapNewCalls(CallAudioTap &tap)
    {
        QObject::connect(engine(), &PhoneEngine::callStarted, phone(),
                         [this, &tap](const EngineCallStarted &started) {
                             if (const auto *call = engine()->sipHelper()->calls().find(
                                     started.callId.toStdString()))
                                 tap.follow(*(*call)->session());
                         });
    }
    // The peer hears `hz` far above each of `others` over one second of wall time.
    static bool hearsOver(FacadePhone &peer, double hz, std::initializer_list<double> others)
    {
        const std::size_t from = peer.received.size();
        const double tone = peerPowerOver(peer, hz, 1000);
        bool above = tone > 1e-6;
        for (const double other : others)
            above = above && tone > 100 * talvenet::testing::tonePower(peer.received, from, other);
        return above;
    }
};

TEST_F(ConsultedPartyRowTest, TheTransferredPartyTakesTheConsultationsPlace)
{
    ASSERT_TRUE(online());
    auto alice = peer("alice", kAliceTone);
    auto bob = peer("bob", kBobTone);
    CallAudioTap heard;
    tapNewCalls(heard);

    ASSERT_TRUE(runSync(alice->helper->call("bob", true)));
    ASSERT_TRUE(waitUntil([&] { return bob->hears("call:CONFIRMED"); }, kWait));
    const std::shared_ptr<talvenet::Call> aliceToBob = alice->call;
    const std::shared_ptr<talvenet::Call> bobToAlice = bob->call;

    // alice consults this side.
    ASSERT_TRUE(runSync(alice->helper->call("101", true)));
    ASSERT_TRUE(reaches(PhoneStatus::incoming));
    unawaited(phone()->answer(), ignoreTaskError);
    ASSERT_TRUE(reaches(PhoneStatus::inCall));
    const std::shared_ptr<talvenet::Call> aliceToApp = alice->call;
    ASSERT_NE(aliceToApp, aliceToBob);
    ASSERT_TRUE(waitUntil([&] { return aliceToApp->session()->isEstablished(); }, kWait));
    EXPECT_EQ(phone()->state().remoteNumber, QStringLiteral("alice"));
    QList<PhoneStatus> seen;
    QObject::connect(phone(), &ControllerBase::stateChanged, phone(),
                     [&] { seen.append(status()); });

    // alice connects bob to this side, as a transferor does: the REFER names her call here.
    AttendedRefer refer;
    ASSERT_TRUE(referReplacing(refer, *aliceToBob, *aliceToApp, "101"));

    ASSERT_TRUE(
        waitUntil([&] { return phone()->state().remoteNumber == QStringLiteral("bob"); }, kWait))
        << network->kamailio().log().toStdString();
    ASSERT_TRUE(waitUntil([&] { return refer.accepted; }, kWait));
    // This side hangs up alice's call once bob's is confirmed; alice then ends hers with bob.
    ASSERT_TRUE(waitUntil([&] { return aliceToApp->session()->isEnded(); }, kWait));
    aliceToBob->hangup();
    ASSERT_TRUE(waitUntil([&] { return bobToAlice->session()->isEnded(); }, kWait));

    EXPECT_EQ(status(), PhoneStatus::inCall);
    EXPECT_EQ(phone()->state().error, std::nullopt);
    EXPECT_EQ(phone()->state().transferStatus, TransferStatus::idle);
    EXPECT_FALSE(seen.contains(PhoneStatus::ready)) << "no call end in between";
    ASSERT_NE(bob->call, bobToAlice);
    ASSERT_TRUE(bob->call->session()->isEstablished());
    // One call runs here, and it is bob's.
    const std::optional<QString> only = engine()->currentCallId();
    ASSERT_TRUE(only.has_value());
    EXPECT_EQ(engine()->sipCallId(*only)->toStdString(),
              bob->call->session()->outgoingRequest()->call_id());

    // bob and this side hear each other; alice is gone.
    EXPECT_TRUE(hearsOver(*bob, kAppTone, {kAliceTone}));
    const std::size_t from = heard.size();
    const double bobHeard = heard.powerOver(kBobTone, 1000);
    EXPECT_GT(bobHeard, 1e-6);
    EXPECT_GT(bobHeard, 100 * heard.power(kAliceTone, from));

    phone()->hangUp();
    ASSERT_TRUE(waitUntil([&] { return bob->call->session()->isEnded(); }, kWait));
    ASSERT_TRUE(reaches(PhoneStatus::ready));
    EXPECT_EQ(phone()->state().error, std::nullopt);
}
