// Calls on the real engine: a busy peer's 8 s notice, a dial that waits for the registration, a
// ringing call answered elsewhere, and a peer that transfers this side to a third agent.
#include "phone_flow_fixture.h"

#include "features/phone/talvenet_phone_engine.h"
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
