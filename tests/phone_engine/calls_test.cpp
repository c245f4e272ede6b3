// Calls of the real engine with peers of our stack and sipp through Kamailio: both ways with
// each side decoding the other's tone, the end reasons the wire gives, hold, RFC 4733 digits and
// the silent leg.
#include "engine_fixture.h"

#include "support/kamailio/sipp_runner.h"

#include "talvenet/incoming_message.h"
#include "talvenet/rtc_session/rtc_session.h"

using namespace halvestra;
using talvenet::testing::FacadePhone;
using talvenet::testing::SippProcess;
using talvenet::testing::sippScenario;

namespace {

// Heard: the tone stands far above another frequency. Silent: next to nothing at all.
constexpr double kSilence = 1e-6;

// The ratio alone would accept two near-zero powers, so the tone must also clear the floor. 1e-4
// against 1e-7 passes, since 100 * 1e-7 is 1e-5; 1e-8 against 0 beats the ratio but fails on
// kSilence.
bool hears(double tone, double other)
{
    return tone > 100 * other && tone > kSilence;
}

} // namespace

class EngineCallTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be asked for
        // again here. Going on would use a network and an engine that were never created.
        if (IsSkipped())
            return;
        ASSERT_TRUE(online());
    }

    // The default of 880 Hz differs from the 440 Hz the engine sends, so each direction can be
    // told by its frequency. A failed registration is only a non-fatal failure, as a fatal
    // assertion cannot be used in a function that returns a value; the phone is handed back all
    // the same.
    std::unique_ptr<FacadePhone> colleague(const std::string &user, double toneHz = 880)
    {
        auto phone = network->peer(user, toneHz);
        EXPECT_TRUE(network->registered(*phone)) << network->kamailio().log().toStdString();
        return phone;
    }

    // Dials and waits for the call to start; its id.
    QString dial(const QString &number, DialOptions options = {}, CallAudioTap *into = nullptr)
    {
        // Counted before dialling, so that the start of an earlier call cannot satisfy the wait:
        // with one call already logged, the wait asks for two.
        const int before = count<EngineCallStarted>();
        EXPECT_TRUE(runSync(engine->dial(number, options)));
        EXPECT_TRUE(waitFor<EngineCallStarted>(before + 1));
        const auto started = last<EngineCallStarted>();
        if (!started)
            return {};
        // Without a tap of its own a call is heard through the fixture's `tap`. A test with two
        // calls passes a second one, to measure each leg separately.
        if (const auto session = sessionOf(started->callId))
            (into ? *into : tap).follow(*session);
        return started->callId;
    }

    // sipp exits with 0 only when its scenario ran through as written, so the exit code also
    // checks the messages the engine sent. Its message log is added to a failure.
    void playSipp(SippProcess &sipp)
    {
        const talvenet::testing::SippResult played = sipp.finish();
        EXPECT_TRUE(played.finished);
        EXPECT_EQ(played.exitCode, 0) << played.output.toStdString() << "\n"
                                      << sipp.messageLog().toStdString();
    }

    // Both sipp runs use the same local port: the first registers bob there and ends, and the
    // second waits there for the INVITE that Kamailio routes to that binding. With a port of its
    // own the second run would not be reached.
    std::unique_ptr<SippProcess> sippAsBob(const QString &scenario)
    {
        const QString port = QString::number(talvenet::testing::freeUdpPort());
        const auto registered = talvenet::testing::runSipp(
            sippScenario(QStringLiteral("reg.xml")), network->kamailio().sipPort(), {"-p", port});
        EXPECT_EQ(registered.exitCode, 0) << registered.output.toStdString();
        return std::make_unique<SippProcess>(sippScenario(scenario), network->kamailio().sipPort(),
                                             QStringList{"-p", port});
    }

    CallAudioTap tap;
};

TEST_F(EngineCallTest, OutgoingCallBothSidesHearEachOtherUntilThePeerHangsUp)
{
    auto alice = colleague("alice");
    const QString id = dial(QStringLiteral("alice"));
    EXPECT_EQ(*last<EngineCallStarted>(),
              (EngineCallStarted{id, false, std::nullopt, QStringLiteral("alice")}));
    ASSERT_TRUE(waitFor<EngineCallConfirmed>());
    EXPECT_EQ(last<EngineCallConfirmed>()->callId, id);
    EXPECT_EQ(engine->currentCallId(), id);
    EXPECT_TRUE(engine->sipCallId(id).has_value());
    // The Call-ID is the same at both ends of a dialog, so equal values prove that alice's session
    // is the far end of this very call.
    EXPECT_EQ(engine->sipCallId(id)->toStdString(),
              alice->call->session()->incomingRequest()->call_id.value());

    // Both buffers must hold more than 48000 entries before 48000 is subtracted from their sizes
    // below, or the start index would fall below zero.
    ASSERT_TRUE(
        waitUntil([&] { return tap.size() > 48000 && alice->received.size() > 48000; }, kWait));
    const double engineHears = tap.powerOver(880, 1000);
    // The comparison frequency is the listener's own tone. An engine that got its own 440 Hz back
    // instead of alice's 880 Hz would fail here, and the check at alice is the mirror image.
    EXPECT_TRUE(hears(engineHears, tap.power(440, tap.size() - 48000))) << engineHears;
    const double aliceHears = peerPowerOver(*alice, 440, 1000);
    EXPECT_TRUE(hears(aliceHears, talvenet::testing::tonePower(
                                      alice->received, alice->received.size() - 48000, 880)))
        << aliceHears;

    alice->call->hangup();
    ASSERT_TRUE(waitFor<EngineCallEnded>());
    EXPECT_EQ(*last<EngineCallEnded>(), (EngineCallEnded{id, CallEndReason::normal}));
    EXPECT_EQ(engine->currentCallId(), std::nullopt);
    EXPECT_FALSE(engine->isLocallyHeld(id));
}

TEST_F(EngineCallTest, IncomingCallIsAnsweredWithAudioAndHungUpHere)
{
    auto alice = network->peer("alice", 880);
    // Set before registered() is called, which is why this test does not use colleague(): that
    // helper registers the phone before returning it.
    alice->settings.displayName = "Alicja Nowak";
    ASSERT_TRUE(network->registered(*alice));
    EXPECT_TRUE(runSync(alice->helper->call("101", true)));
    ASSERT_TRUE(waitFor<EngineCallStarted>());
    const EngineCallStarted started = *last<EngineCallStarted>();
    EXPECT_TRUE(started.incoming);
    EXPECT_EQ(started.remoteName, QStringLiteral("Alicja Nowak"));
    EXPECT_EQ(started.remoteNumber, QStringLiteral("alice"));
    tap.follow(*sessionOf(started.callId));

    engine->answer(started.callId);
    ASSERT_TRUE(waitFor<EngineCallConfirmed>());
    ASSERT_TRUE(waitUntil([&] { return tap.size() > 48000; }, kWait));
    EXPECT_TRUE(hears(tap.powerOver(880, 1000), tap.power(440, tap.size() - 48000)));

    engine->terminate(started.callId);
    ASSERT_TRUE(waitFor<EngineCallEnded>());
    EXPECT_EQ(last<EngineCallEnded>()->reason, CallEndReason::normal);
    // The local end event says nothing about the wire, so the peer's own event is awaited to show
    // that the hang-up reached it.
    ASSERT_TRUE(waitUntil([&] { return alice->hears("call:ENDED"); }, kWait));
}

TEST_F(EngineCallTest, RingingCallRejectedBusyAndUnknownIdsIgnored)
{
    auto alice = colleague("alice");
    EXPECT_TRUE(runSync(alice->helper->call("101", true)));
    ASSERT_TRUE(waitFor<EngineCallStarted>());
    // The unknown ids come first, while the real call rings. That the same call can still be
    // rejected afterwards shows that they left it alone.
    engine->terminate(QStringLiteral("no-such-call"));
    EXPECT_FALSE(engine->hold(QStringLiteral("no-such-call")));
    EXPECT_FALSE(engine->unhold(QStringLiteral("no-such-call")));
    engine->terminate(last<EngineCallStarted>()->callId, {.busy = true});
    ASSERT_TRUE(waitUntil([&] { return alice->hears("call:FAILED"); }, kWait));
    // 486 is SIP's Busy Here. The busy option decides which final answer the ringing caller gets.
    EXPECT_EQ(alice->callStates.back().second->status_code, 486);
}

TEST_F(EngineCallTest, BusyPeerEndsTheCallAsBusy)
{
    auto bob = sippAsBob(QStringLiteral("uas_busy.xml"));
    const QString id = dial(QStringLiteral("bob"));
    playSipp(*bob);
    ASSERT_TRUE(waitFor<EngineCallEnded>());
    EXPECT_EQ(*last<EngineCallEnded>(), (EngineCallEnded{id, CallEndReason::busy}));
}

// One way for a caller to give up: `name` becomes the suffix of the test's name and so must hold
// only letters and digits, `reason` is handed to the sipp scenario, and `expected` is what the
// engine must report for it.
struct CancelCase
{
    const char *name;
    const char *reason;
    CallEndReason expected;
};

class EngineCancelTest : public EngineCallTest, public ::testing::WithParamInterface<CancelCase>
{};

TEST_P(EngineCancelTest, CancelWithReasonEndsTheRingingCall)
{
    // `-s` sets the user sipp calls, here the engine's account, and `-key` fills the scenario's
    // `reason` keyword. The engine never answers, so the call ends while it is still ringing.
    SippProcess caller(sippScenario(QStringLiteral("uac_cancel_reason.xml")),
                       network->kamailio().sipPort(),
                       {"-s", "101", "-key", "reason", GetParam().reason});
    playSipp(caller);
    ASSERT_TRUE(waitFor<EngineCallEnded>());
    // Only the end is awaited above; the log keeps the earlier start event, so it can still be
    // read here.
    EXPECT_TRUE(last<EngineCallStarted>()->incoming);
    EXPECT_EQ(last<EngineCallEnded>()->reason, GetParam().expected);
}

// Cause 200 means that another device took the call, and 487 is a plain cancel. The second case
// repeats the first with spaces, upper case and no text, so the header must be parsed by its
// grammar and not compared as a string.
INSTANTIATE_TEST_SUITE_P(
    Reasons, EngineCancelTest,
    ::testing::Values(CancelCase{"AnsweredElsewhere",
                                 "SIP;cause=200;text=\"Call completed elsewhere\"",
                                 CallEndReason::answeredElsewhere},
                      CancelCase{"AnsweredElsewhereBareCause", "SIP ; CAUSE=200",
                                 CallEndReason::answeredElsewhere},
                      CancelCase{"Canceled", "SIP;cause=487;text=\"Request Terminated\"",
                                 CallEndReason::canceled}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(EngineCallTest, HoldResumeAndDigitsReachThePeer)
{
    auto alice = colleague("alice");
    const QString id = dial(QStringLiteral("alice"));
    ASSERT_TRUE(waitFor<EngineCallConfirmed>());

    bool held = false;
    // A true return says only that the hold was taken on; the callback marks its completion. It
    // writes to a local by reference, hence the wait before going on.
    ASSERT_TRUE(engine->hold(id, [&] { held = true; }));
    ASSERT_TRUE(waitUntil([&] { return held; }, kWait));
    EXPECT_TRUE(engine->isLocallyHeld(id));
    EXPECT_FALSE(engine->hold(id)) << "already held";
    ASSERT_TRUE(waitUntil([&] { return alice->hears("call:HOLD"); }, kWait));
    ASSERT_TRUE(engine->unhold(id));
    ASSERT_TRUE(waitUntil([&] { return alice->hears("call:UNHOLD"); }, kWait));
    EXPECT_FALSE(engine->isLocallyHeld(id));

    engine->sendDtmf(id, QStringLiteral("15#"));
    ASSERT_TRUE(waitUntil([&] { return alice->telephoneEvents.size() >= 3; }, kWait));
    // RFC 4733 numbers the digits 0 to 9 as themselves, * as 10 and # as 11, so "15#" arrives as
    // 1, 5, 11.
    const int expected[] = {1, 5, 11};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(alice->telephoneEvents[i].event, expected[i]);
    engine->sendDtmf(id, QStringLiteral("x")); // refused by the stack, never thrown here
    engine->terminate(id);
    ASSERT_TRUE(waitFor<EngineCallEnded>());
}

TEST_F(EngineCallTest, SilentLegSendsNothingAndPlaysNothing)
{
    auto alice = colleague("alice");
    // A third frequency, apart from alice's 880 and the engine's 440, so that power found at 660
    // can only be put down to bob.
    auto bob = colleague("bob", 660);
    const QString first = dial(QStringLiteral("alice"));
    ASSERT_TRUE(waitFor<EngineCallConfirmed>());
    CallAudioTap silentTap;
    const QString silent = dial(QStringLiteral("bob"), {.silent = true}, &silentTap);
    // The first call has already logged one confirmation, so the second leg is up only at two.
    ASSERT_TRUE(waitFor<EngineCallConfirmed>(2));
    EXPECT_EQ(engine->currentCallId(), std::nullopt) << "two calls: none is current";

    // Missing media would also measure as silence. Requiring received audio at both ends first
    // makes the low power below mean silenced frames and not a dead connection.
    ASSERT_TRUE(
        waitUntil([&] { return bob->received.size() > 48000 && silentTap.size() > 48000; }, kWait))
        << "media flows on the silent leg, silenced at both ends";
    const double bobHears = peerPowerOver(*bob, 440, 1000);
    const double engineHears = silentTap.powerOver(660, 1000);
    // Measured against the absolute floor and not with hears(), which would also return false for
    // a tone that is merely weak.
    EXPECT_LT(bobHears, kSilence);
    EXPECT_LT(engineHears, kSilence);
    engine->terminate(silent);
    engine->terminate(first);
    ASSERT_TRUE(waitFor<EngineCallEnded>(2));
}
