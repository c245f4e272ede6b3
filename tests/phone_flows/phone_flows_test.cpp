// The phone controller on the real engine, end to end: provisioned by the fake PBX over pinned
// TLS, registered at Kamailio over the WSS pinned to the PBX's CA, calling and called by peers of
// our stack, transferring, and coming back after Kamailio restarts.
#include "phone_flow_fixture.h"

#include "talvenet/incoming_message.h"
#include "talvenet/rtc_session/rtc_session.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>

using namespace halvestra;

// Kamailio's own log shows which account registered, so the test does not rest only on what the
// controller says of itself.
TEST_F(PhoneFlowTest, SignedInThePhoneIsProvisionedAndRegisters)
{
    ASSERT_TRUE(online()) << network->kamailio().log().toStdString();
    EXPECT_EQ(phone()->state().error, std::nullopt);
    EXPECT_EQ(routes->sessionsIssued, 1);
    EXPECT_TRUE(network->kamailio().log().contains("au=<101-a1>"));
}

// The app ends the first call and alice ends the second, so both directions of calling and of
// hanging up run on one registration.
TEST_F(PhoneFlowTest, OutgoingAndIncomingCallsReachInCall)
{
    ASSERT_TRUE(online());
    auto alice = colleague("alice");
    call(QStringLiteral("alice"));
    ASSERT_TRUE(reaches(PhoneStatus::inCall));
    EXPECT_EQ(phone()->state().remoteNumber, QStringLiteral("alice"));
    EXPECT_TRUE(phone()->state().connectedAt.has_value());
    phone()->hangUp();
    // The line must be free again before alice calls back, as a call that arrives during another
    // one is answered busy.
    ASSERT_TRUE(reaches(PhoneStatus::ready));
    ASSERT_TRUE(waitUntil([&] { return alice->hears("call:ENDED"); }, kWait));

    // alice calls back; the answer goes through the desktop's call UI to the engine.
    EXPECT_TRUE(runSync(alice->helper->call("101", true)));
    ASSERT_TRUE(reaches(PhoneStatus::incoming));
    EXPECT_EQ(phone()->state().remoteNumber, QStringLiteral("alice"));
    // The task is not awaited and its error is ignored; an answer that fails shows up as the wait
    // below running out.
    unawaited(phone()->answer(), ignoreTaskError);
    ASSERT_TRUE(reaches(PhoneStatus::inCall));
    alice->call->hangup();
    ASSERT_TRUE(reaches(PhoneStatus::ready));
    EXPECT_EQ(phone()->state().error, std::nullopt);
}

// The controller's side of the call ends while alice goes on to call bob, so the outcome is read
// in two places: the controller's status and bob's own call states.
TEST_F(PhoneFlowTest, BlindTransferEndsTheCallOnceThePeerFollows)
{
    ASSERT_TRUE(online());
    auto alice = colleague("alice");
    auto bob = colleague("bob");
    call(QStringLiteral("alice"));
    ASSERT_TRUE(reaches(PhoneStatus::inCall));
    phone()->transferNow(QStringLiteral("bob"));
    ASSERT_TRUE(reaches(PhoneStatus::ready)) << "the call ends on the NOTIFY 200";
    EXPECT_EQ(phone()->state().transferError, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return bob->hears("call:CONFIRMED"); }, kWait));
    EXPECT_EQ(bob->call->remote_identity(), "alice");
}

TEST_F(PhoneFlowTest, KamailioRestartLosesTheConnectionThenComesBackReady)
{
    ASSERT_TRUE(online());
    network->kamailio().stop();
    // Waiting for the loss first keeps the ready check below from passing on the status the phone
    // had before the stop.
    ASSERT_TRUE(
        waitUntil([&] { return phone()->state().error == PhoneError::connectionLost; }, kWait));
    ASSERT_TRUE(network->kamailio().start());
    // The stack reconnects by itself; the controller's retry runs on the app's clock.
    ASSERT_TRUE(waitUntil(
        [&] {
            // Each poll moves the app's clock by one second, so a retry falls due after as many
            // polls as its delay has seconds, while the sockets reconnect in real time.
            app->clock->advance(std::chrono::seconds(1));
            return status() == PhoneStatus::ready;
        },
        std::chrono::seconds(40)))
        << network->kamailio().log().toStdString();
}

TEST_F(PhoneFlowTest, PlainWebSocketAddressIsRefusedWithoutASocket)
{
    // Only the scheme changes. The address still leads to the running Kamailio, so the refusal
    // cannot come from a server that is not there.
    routes->url = network->url().replace(QStringLiteral("wss://"), QStringLiteral("ws://"));
    phone();
    app->signIn();
    ASSERT_TRUE(
        waitUntil([&] { return phone()->state().error == PhoneError::insecureConnection; }, kWait));
    EXPECT_FALSE(network->kamailio().log().contains("registering"));
}

TEST_F(PhoneFlowTest, RenewalRegistersTheRenewedAccountBeforeTheOldOneRunsOut)
{
    // Set before signing in, so that the first session already has the short life and its renewal
    // falls due at 120 - 40 = 80 s.
    routes->expiresInSeconds = 120;
    ASSERT_TRUE(online());
    // The PBX renews under a new digest user name; the lead is min(120 s / 3, 60 s) = 40 s.
    network->provision(*routes, QStringLiteral("101"), QStringLiteral("r2"));
    app->clock->advance(std::chrono::seconds(79));
    // Lets a timer that came due too early run; without this the count below could still be 1 and
    // hide it.
    QCoreApplication::processEvents();
    EXPECT_EQ(routes->sessionsIssued, 1);
    app->clock->advance(std::chrono::seconds(1));
    ASSERT_TRUE(waitUntil([&] { return routes->sessionsIssued == 2; }, kWait));
    ASSERT_TRUE(waitUntil([&] { return network->kamailio().log().contains("au=<101-r2>"); }, kWait))
        << network->kamailio().log().toStdString();
    // A wait that must run out: one look at another status within the half second fails the test,
    // so the switch of accounts may not show as a drop.
    EXPECT_FALSE(
        waitUntil([&] { return status() != PhoneStatus::ready; }, std::chrono::milliseconds(500)));
    EXPECT_EQ(phone()->state().error, std::nullopt);
}

TEST_F(PhoneFlowTest, SecondCallDuringACallIsBusyAndChangesNothing)
{
    ASSERT_TRUE(online());
    auto alice = colleague("alice");
    auto bob = colleague("bob");
    call(QStringLiteral("alice"));
    ASSERT_TRUE(reaches(PhoneStatus::inCall));
    // A copy of the whole state, so that a change to any field by bob's call shows, not just one
    // of the status.
    const PhoneState during = phone()->state();
    // True means only that the call was placed; the refusal arrives later as the last of bob's
    // call states.
    EXPECT_TRUE(runSync(bob->helper->call("101", true)));
    ASSERT_TRUE(waitUntil([&] { return bob->hears("call:FAILED"); }, kWait));
    EXPECT_EQ(bob->callStates.back().second->status_code, 486);
    EXPECT_EQ(phone()->state(), during);
    phone()->hangUp();
    ASSERT_TRUE(reaches(PhoneStatus::ready));
}

TEST_F(PhoneFlowTest, SignOutDuringACallEndsItAndUnregisters)
{
    ASSERT_TRUE(online());
    auto alice = colleague("alice");
    call(QStringLiteral("alice"));
    ASSERT_TRUE(reaches(PhoneStatus::inCall));
    app->signOut();
    ASSERT_TRUE(reaches(PhoneStatus::idle));
    EXPECT_EQ(phone()->state().error, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return alice->hears("call:ENDED"); }, kWait));
    // A registration with an expiry of 0 takes the contact off the registrar, so signing out has
    // to send one and not just drop the connection.
    ASSERT_TRUE(waitUntil(
        [&] {
            return network->kamailio().log().contains("au=<101-a1> ua=<Halvestra Employee "
                                                      "Mobile> expires=<0>");
        },
        kWait))
        << network->kamailio().log().toStdString();
}

// The parameter says whether the PBX refuses the merge; with false the fake PBX's usual answer
// stands.
class PhoneMergeTest : public PhoneFlowTest, public ::testing::WithParamInterface<bool>
{};

TEST_P(PhoneMergeTest, AddedPersonIsMergedByThePbxOrDroppedOnARefusal)
{
    const bool refused = GetParam();
    if (refused)
        routes->mergeAnswer = HttpResponse::error(409, QStringLiteral("MERGE_REFUSED"),
                                                  QStringLiteral("The calls cannot be merged."));
    ASSERT_TRUE(online());
    auto alice = colleague("alice");
    auto bob = colleague("bob");
    call(QStringLiteral("alice"));
    ASSERT_TRUE(reaches(PhoneStatus::inCall));
    phone()->addPerson(QStringLiteral("bob"), QStringLiteral("Bob"), QStringLiteral("Conference"));
    const QString merge = QStringLiteral("/api/v1/mobile/calls/merge");
    ASSERT_TRUE(waitUntil([&] { return !app->pbx.server().requestsTo(merge).isEmpty(); }, kWait));
    const QJsonObject body =
        QJsonDocument::fromJson(app->pbx.server().requestsTo(merge).first().body).object();
    // The ids are compared with those of the INVITEs that alice and bob received, so a body that
    // swaps the two legs fails.
    EXPECT_EQ(body.value("heldCallId").toString().toStdString(),
              alice->call->session()->incomingRequest()->call_id.value());
    EXPECT_EQ(body.value("addedCallId").toString().toStdString(),
              bob->call->session()->incomingRequest()->call_id.value());

    // Either way the added leg here is hung up and the first call goes on.
    ASSERT_TRUE(waitUntil([&] { return bob->hears("call:ENDED"); }, kWait));
    // bob's end may come before the controller has dealt with the PBX's answer, so the fields
    // below are read only after the transfer has settled.
    ASSERT_TRUE(
        waitUntil([&] { return phone()->state().transferStatus == TransferStatus::idle; }, kWait));
    EXPECT_EQ(status(), PhoneStatus::inCall);
    EXPECT_FALSE(alice->hears("call:ENDED"));
    if (refused) {
        EXPECT_EQ(phone()->state().transferError, TransferError::conferenceFailed);
        EXPECT_EQ(phone()->state().remoteNumber, QStringLiteral("alice"));
    } else {
        EXPECT_EQ(phone()->state().transferError, std::nullopt);
        EXPECT_EQ(phone()->state().remoteName, QStringLiteral("Conference"));
        EXPECT_EQ(phone()->state().remoteNumber, QStringLiteral("*88123456"));
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, PhoneMergeTest, ::testing::Values(false, true),
                         [](const auto &info) {
                             return std::string(info.param ? "Refused" : "Merged");
                         });

TEST_F(PhoneFlowTest, RefusedBlindTransferKeepsTheCall)
{
    ASSERT_TRUE(online());
    // A colleague outside the PBX's domain refuses to be sent anywhere in it.
    auto alice = network->peer("alice", 880);
    // The address has to be set before registering, which is why colleague() is not used: it
    // registers the peer at once.
    alice->settings.uri = "sip:alice@localhost";
    ASSERT_TRUE(network->registered(*alice));
    call(QStringLiteral("alice"));
    ASSERT_TRUE(reaches(PhoneStatus::inCall));
    phone()->transferNow(QStringLiteral("bob"));
    ASSERT_TRUE(waitUntil(
        [&] { return phone()->state().transferError == TransferError::transferFailed; }, kWait));
    EXPECT_EQ(status(), PhoneStatus::inCall);
    EXPECT_FALSE(alice->hears("call:ENDED"));
}

TEST_F(PhoneFlowTest, BusyConsultedPartyGivesTheFirstCallBack)
{
    ASSERT_TRUE(online());
    auto alice = colleague("alice");
    // Registering and answering are two sipp runs, and both need the same port, since Kamailio
    // sends bob's call to the contact registered by the first.
    const QString port = registerSippAsBob();
    talvenet::testing::SippProcess bob(
        talvenet::testing::sippScenario(QStringLiteral("uas_busy.xml")),
        network->kamailio().sipPort(), {"-p", port});

    call(QStringLiteral("alice"));
    ASSERT_TRUE(reaches(PhoneStatus::inCall));
    phone()->beginConsultation(QStringLiteral("bob"), QStringLiteral("Bob"));
    ASSERT_TRUE(waitUntil([&] { return alice->hears("call:HOLD"); }, kWait));
    ASSERT_TRUE(waitUntil(
        [&] { return phone()->state().transferError == TransferError::transferFailed; }, kWait));
    // An exit code of 0 means the scenario ran to its end, so the failure came from bob's busy
    // answer and not from a call that never arrived.
    EXPECT_EQ(bob.finish().exitCode, 0);
    EXPECT_EQ(status(), PhoneStatus::inCall);
    EXPECT_EQ(phone()->state().transferStatus, TransferStatus::idle);
    ASSERT_TRUE(waitUntil([&] { return alice->hears("call:UNHOLD"); }, kWait))
        << "the first call is resumed";
    EXPECT_FALSE(phone()->state().isHeld);
}
