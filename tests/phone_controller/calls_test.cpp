// Placing, receiving, answering and ending calls: the status machine's call rows, the end
// reasons and the call timers.

#include "phone_controller_fixture.h"

#include "support/run_sync.h"

using namespace halvestra;
using namespace std::chrono_literals;

TEST_F(PhoneControllerTest, AnOutgoingCallFromDialToHangUp)
{
    goOnline();
    // The spaces are trimmed before the number is used, so " 201 " is shown and dialled as "201".
    startCall(QStringLiteral(" 201 "), QStringLiteral("Celina"));
    EXPECT_EQ(status(), PhoneStatus::calling);
    EXPECT_EQ(state().remoteName, QStringLiteral("Celina"));
    EXPECT_EQ(state().remoteNumber, QStringLiteral("201"));
    // The status changes at once, but the dial reaches the engine later, hence the wait.
    ASSERT_TRUE(waitUntil([&] { return engine->dials.size() == 1; }));
    EXPECT_EQ(engine->dials.first().number, QStringLiteral("201"));
    EXPECT_FALSE(engine->dials.first().silent);
    ASSERT_EQ(callUi->outgoing.size(), 1);

    // The second field tells an incoming call from an outgoing one. The start of an outgoing call
    // gives the engine's id but changes no status; it is the confirmation that makes the call
    // connected and sets its time.
    engine->sendCallStarted({QStringLiteral("c1"), false, std::nullopt, QStringLiteral("201")});
    EXPECT_EQ(status(), PhoneStatus::calling);
    engine->sendCallConfirmed(QStringLiteral("c1"));
    EXPECT_EQ(status(), PhoneStatus::inCall);
    EXPECT_EQ(state().connectedAt, clock->now());
    // These lists hold the call UI's own ids. The outgoing one existed before the engine reported
    // "c1", so comparing the lists shows that the same UI call was carried through.
    EXPECT_EQ(callUi->connected, callUi->outgoing);
    EXPECT_EQ(haptics->played, QList<CallHaptic>{CallHaptic::connected});

    phone()->hangUp();
    ASSERT_EQ(engine->terminations.size(), 1);
    EXPECT_EQ(engine->terminations.first().callId, QStringLiteral("c1"));
    EXPECT_EQ(status(), PhoneStatus::inCall); // until the engine reports the end
    engine->sendCallEnded(QStringLiteral("c1"), CallEndReason::normal);
    EXPECT_EQ(state(), PhoneState::withoutCall(PhoneStatus::ready));
    EXPECT_EQ(callUi->ended, callUi->outgoing);
    EXPECT_EQ(haptics->played.last(), CallHaptic::ended);
}

TEST_F(PhoneControllerTest, CallsThatDoNothing)
{
    goOnline();
    // Trimming leaves an empty number, which is not dialled.
    startCall(QStringLiteral("   "));
    EXPECT_EQ(status(), PhoneStatus::ready);
    engine->sendDisconnected();
    ASSERT_EQ(status(), PhoneStatus::error);
    startCall(QStringLiteral("201")); // canDial is false in error
    EXPECT_EQ(status(), PhoneStatus::error);
}

// While the phone is connecting, a dial is shown as a call straight away and kept back from the
// engine until registration. Just one dial can wait: the second number neither replaces the first
// nor joins it.
TEST_F(PhoneControllerTest, ADialBeforeRegistrationWaitsForIt)
{
    goConnecting();
    startCall(QStringLiteral("201"));
    ASSERT_TRUE(waitUntil([&] { return callUi->outgoing.size() == 1; }));
    EXPECT_EQ(status(), PhoneStatus::calling);
    EXPECT_TRUE(engine->dials.isEmpty());
    startCall(QStringLiteral("202")); // a dial is queued: nothing
    settle();
    EXPECT_EQ(state().remoteNumber, QStringLiteral("201"));

    // 9 s stays inside the ten second limit, and the 2 s below bring the total to 11 s. A timer
    // left running would end the call in that span.
    advance(9s);
    engine->sendRegistered();
    ASSERT_TRUE(waitUntil([&] { return engine->dials.size() == 1; }));
    EXPECT_EQ(status(), PhoneStatus::calling);
    advance(2s); // the queued dial's time-out was dropped
    EXPECT_EQ(status(), PhoneStatus::calling);
}

TEST_F(PhoneControllerTest, AQueuedDialGivesUpAfterTenSeconds)
{
    goConnecting();
    startCall(QStringLiteral("201"));
    ASSERT_TRUE(waitUntil([&] { return callUi->outgoing.size() == 1; }));
    // Tests the limit from both sides: at 9,999 ms the dial still waits, at 10,000 ms it has
    // failed.
    advance(9999ms);
    EXPECT_EQ(status(), PhoneStatus::calling);
    advance(1ms);
    EXPECT_EQ(status(), PhoneStatus::error); // not registered
    EXPECT_EQ(error(), PhoneError::callFailed);
    EXPECT_EQ(callUi->ended, callUi->outgoing);
    // The failed dial leaves the phone unregistered, so a reconnect is due after 5 s; it shows as
    // a second start of the engine.
    advance(5s); // and the reconnect runs
    ASSERT_TRUE(waitUntil([&] { return engine->starts.size() == 2; }));
}

TEST_F(PhoneControllerTest, HangingUpAQueuedDialReconnects)
{
    goConnecting();
    startCall(QStringLiteral("201"));
    ASSERT_TRUE(waitUntil([&] { return callUi->outgoing.size() == 1; }));
    // Nothing has been dialled yet, so there is no engine call to end. The state falls straight to
    // the lost connection and not to callFailed, which is what the time-out gives.
    phone()->hangUp();
    EXPECT_EQ(status(), PhoneStatus::error);
    EXPECT_EQ(error(), PhoneError::connectionLost);
    advance(5s);
    ASSERT_TRUE(waitUntil([&] { return engine->starts.size() == 2; }));
    // Together with the 5 s above this passes the ten second limit, and the abandoned number must
    // still not be dialled.
    advance(10s);
    EXPECT_TRUE(engine->dials.isEmpty());
}

// The microphone is settled before the call is placed. A refusal or a missing answer therefore
// returns the phone to the status it had before the dial, with the microphone error set and
// neither the engine nor the call UI told of a call.
TEST_F(PhoneControllerTest, RefusedOrUnansweredMicrophoneEndsTheDial)
{
    const struct
    {
        const char *name;
        bool registered;
        // No value means that the question stays open, which is different from a refusal.
        std::optional<bool> microphone;
        PhoneStatus after;
    } cases[] = {
        {"refused, registered", true, false, PhoneStatus::ready},
        {"refused, connecting", false, false, PhoneStatus::connecting},
        {"no answer in 30 s", true, std::nullopt, PhoneStatus::ready},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new app for each row, so the question count and the recorded calls start from zero.
        makeApp(AppOs::macos);
        callUi->microphone = c.microphone;
        goConnecting();
        if (c.registered)
            engine->sendRegistered();
        startCall(QStringLiteral("201"));
        ASSERT_TRUE(waitUntil([&] { return callUi->microphoneQuestions == 1; }));
        if (!c.microphone) {
            // The wait for an answer ends at exactly 30,000 ms: 29,999 here and one more below.
            advance(29999ms);
            EXPECT_EQ(status(), PhoneStatus::calling);
            advance(1ms);
        }
        ASSERT_TRUE(waitUntil([&] { return status() != PhoneStatus::calling; }));
        EXPECT_EQ(state(), PhoneState::withoutCall(c.after, PhoneError::microphone));
        if (!c.microphone) {
            // An answer after the time-out comes too late to place the call.
            callUi->answerMicrophone(true);
            settle();
            EXPECT_EQ(state(), PhoneState::withoutCall(c.after, PhoneError::microphone));
        }
        EXPECT_TRUE(engine->dials.isEmpty());
        EXPECT_TRUE(callUi->outgoing.isEmpty());
    }
}

// The engine turns the dial down itself, so no end of call will be reported and the controller has
// to leave calling on its own. Registration is intact, so the status is ready again, and the error
// goes away within 8 s.
TEST_F(PhoneControllerTest, ADialTheStackRefusesFails)
{
    goOnline();
    engine->dialResult = false;
    startCall(QStringLiteral("201"));
    ASSERT_TRUE(waitUntil([&] { return status() != PhoneStatus::calling; }));
    EXPECT_EQ(state(), PhoneState::withoutCall(PhoneStatus::ready, PhoneError::callFailed));
    EXPECT_EQ(haptics->played.last(), CallHaptic::failed);
    advance(8s);
    EXPECT_FALSE(error());
}

TEST_F(PhoneControllerTest, AnIncomingCallAnsweredThroughTheCallUi)
{
    goOnline();
    ring();
    EXPECT_EQ(status(), PhoneStatus::incoming);
    EXPECT_EQ(state().remoteName, QStringLiteral("Bartek"));
    EXPECT_EQ(state().remoteNumber, QStringLiteral("202"));
    ASSERT_EQ(callUi->incoming.size(), 1);

    // The answer goes to the call UI first and reaches the engine from there, hence the wait. The
    // status stays at answering until the engine confirms the call.
    runSync(phone()->answer());
    EXPECT_EQ(callUi->answered, callUi->incoming);
    ASSERT_TRUE(waitUntil([&] { return engine->answered.size() == 1; }));
    EXPECT_EQ(status(), PhoneStatus::answering);
    engine->sendCallConfirmed(QStringLiteral("in1"));
    EXPECT_EQ(status(), PhoneStatus::inCall);
}

TEST_F(PhoneControllerTest, ACallerWithoutANameShowsTheNumber)
{
    goOnline();
    engine->sendCallStarted({QStringLiteral("in1"), true, std::nullopt, QStringLiteral("203")});
    EXPECT_EQ(state().remoteName, QStringLiteral("203"));
}

TEST_F(PhoneControllerTest, AnsweringWithoutMicrophoneRejectsAndKeepsTheError)
{
    callUi->microphone = false;
    goOnline();
    ring();
    runSync(phone()->answer());
    // Without a microphone the call is turned away as busy, and the error is already set while the
    // engine has yet to report the end.
    ASSERT_TRUE(waitUntil([&] { return engine->terminations.size() == 1; }));
    EXPECT_TRUE(engine->terminations.first().busy);
    EXPECT_EQ(status(), PhoneStatus::answering);
    EXPECT_EQ(error(), PhoneError::microphone);
    // A canceled call brings no error of its own, so the microphone error seen afterwards is the
    // one kept from the attempt to answer.
    engine->sendCallEnded(QStringLiteral("in1"), CallEndReason::canceled);
    EXPECT_EQ(state(), PhoneState::withoutCall(PhoneStatus::ready, PhoneError::microphone));
}

// The second call is refused as busy and must leave no other trace: the state stays equal to the
// earlier one and the call UI is not told.
TEST_F(PhoneControllerTest, ASecondIncomingCallIsBusyInEveryCallPhase)
{
    const struct
    {
        const char *name;
        std::function<void(PhoneControllerTest &)> enter;
    } phases[] = {
        {"ringing", [](PhoneControllerTest &t) { t.ring(QStringLiteral("first")); }},
        {"calling", [](PhoneControllerTest &t) { t.placeCall(QStringLiteral("c1"), false); }},
        {"in call", [](PhoneControllerTest &t) { t.placeCall(QStringLiteral("c1"), true); }},
    };
    for (const auto &p : phases) {
        SCOPED_TRACE(p.name);
        makeApp(AppOs::macos);
        goOnline();
        p.enter(*this);
        const PhoneState before = state();
        // The count is compared with this value and not with zero, because in the ringing phase
        // the first call has already been shown.
        const qsizetype shown = callUi->incoming.size();
        ring(QStringLiteral("second"));
        ASSERT_FALSE(engine->terminations.isEmpty());
        EXPECT_EQ(engine->terminations.last().callId, QStringLiteral("second"));
        EXPECT_TRUE(engine->terminations.last().busy);
        EXPECT_EQ(state(), before);
        EXPECT_EQ(callUi->incoming.size(), shown);
    }
}

// The reason decides the error and how long it stays. Busy, failed and media errors are cleared at
// 8,000 ms and not at 7,999; connection and microphone errors are still there after that. The
// phone itself remains registered, so the status is ready in every row.
TEST_F(PhoneControllerTest, EndReasonsBecomeErrors)
{
    const struct
    {
        CallEndReason reason;
        std::optional<PhoneError> error;
        bool clearedAfterEightSeconds;
    } cases[] = {
        {CallEndReason::normal, std::nullopt, false},
        {CallEndReason::canceled, std::nullopt, false},
        {CallEndReason::busy, PhoneError::busy, true},
        {CallEndReason::failed, PhoneError::callFailed, true},
        {CallEndReason::media, PhoneError::mediaLost, true},
        {CallEndReason::connection, PhoneError::connectionLost, false},
        {CallEndReason::microphone, PhoneError::microphone, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.reason));
        makeApp(AppOs::macos);
        goOnline();
        placeCall();
        engine->sendCallEnded(QStringLiteral("c1"), c.reason);
        EXPECT_EQ(state(), PhoneState::withoutCall(PhoneStatus::ready, c.error));
        // A call that ends with an error plays failed, any other plays ended.
        EXPECT_EQ(haptics->played.last(), c.error ? CallHaptic::failed : CallHaptic::ended);
        advance(7999ms);
        EXPECT_EQ(error(), c.error);
        advance(1ms);
        EXPECT_EQ(error(), c.clearedAfterEightSeconds ? std::nullopt : c.error);
    }
}

// The first error is due to be cleared at 8 s. The second call ends at 5 s, so its own error lasts
// until 13 s and must outlive the first due time.
TEST_F(PhoneControllerTest, ANewCallKeepsItsErrorFromAnOldTimer)
{
    goOnline();
    placeCall();
    engine->sendCallEnded(QStringLiteral("c1"), CallEndReason::busy);
    advance(5s);
    placeCall(QStringLiteral("c2"));
    engine->sendCallEnded(QStringLiteral("c2"), CallEndReason::media);
    advance(3s); // the first timer would have fired here
    EXPECT_EQ(error(), PhoneError::mediaLost);
    advance(5s);
    EXPECT_FALSE(error());
}

// Losing the registration does not end the call. When the call does end, even normally, the status
// becomes error instead of ready, the connection error is kept and the reconnect follows after 5
// s.
TEST_F(PhoneControllerTest, ACallEndingWhileNotRegisteredReconnects)
{
    goOnline();
    placeCall();
    engine->sendDisconnected();
    ASSERT_EQ(error(), PhoneError::connectionLost);
    engine->sendCallEnded(QStringLiteral("c1"), CallEndReason::normal);
    EXPECT_EQ(state(), PhoneState::withoutCall(PhoneStatus::error, PhoneError::connectionLost));
    advance(5s);
    ASSERT_TRUE(waitUntil([&] { return engine->starts.size() == 2; }));
}

// The call UI is first told that the call ended remotely. If it reports that it has not handled
// this, the controller falls back to one ordinary end; otherwise no further end is sent.
TEST_F(PhoneControllerTest, PickedUpElsewhereLeavesTheCallUiQuietly)
{
    const struct
    {
        bool handled;
        int ends;
    } cases[] = {{true, 0}, {false, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.handled);
        makeApp(AppOs::macos);
        callUi->endRemotelyHandled = c.handled;
        goOnline();
        ring();
        engine->sendCallEnded(QStringLiteral("in1"), CallEndReason::answeredElsewhere);
        EXPECT_EQ(state(), PhoneState::withoutCall(PhoneStatus::ready));
        ASSERT_TRUE(waitUntil([&] { return callUi->endedRemotely.size() == 1; }));
        EXPECT_TRUE(waitUntil([&] { return callUi->ended.size() == c.ends; }));
    }
}

TEST_F(PhoneControllerTest, RejectingIsBusyAndEndsWithoutError)
{
    goOnline();
    ring();
    phone()->reject();
    ASSERT_EQ(engine->terminations.size(), 1);
    EXPECT_TRUE(engine->terminations.first().busy);
    // The reason failed would normally give callFailed. After the user's own rejection it must
    // not, so the state is clean of errors.
    engine->sendCallEnded(QStringLiteral("in1"), CallEndReason::failed);
    EXPECT_EQ(state(), PhoneState::withoutCall(PhoneStatus::ready));
}

TEST_F(PhoneControllerTest, TheCallUiDrivesTheCurrentCallOnly)
{
    goOnline();
    placeCall();
    // Reports from the call UI carry this id and not the engine's "c1"; one with another id is
    // ignored, as the report for "another" shows.
    const QString id = callUi->outgoing.first();
    callUi->report(CallUiMuted{id, true});
    EXPECT_TRUE(state().isMuted);
    EXPECT_TRUE(callUi->mutedCalls.isEmpty()); // not echoed back
    callUi->report(CallUiHeld{id, true});
    EXPECT_TRUE(state().isHeld);
    callUi->report(CallUiDtmf{id, QStringLiteral("5")});
    EXPECT_EQ(engine->dtmf.size(), 1);
    callUi->report(CallUiEnded{QStringLiteral("another")});
    EXPECT_TRUE(engine->terminations.isEmpty());

    // hangUp has already asked the engine to end the call, and the UI's own report of the end
    // comes back afterwards. Acting on it would terminate the same call twice.
    phone()->hangUp();
    callUi->report(CallUiEnded{id}); // after hangUp: no second hang-up
    EXPECT_EQ(engine->terminations.size(), 1);
}

TEST_F(PhoneControllerTest, HoldMuteAndSpeaker)
{
    goOnline();
    placeCall();
    // When the engine refuses the hold, the state does not change, no haptic plays and the call UI
    // hears nothing, which is why just one held report is counted further down.
    engine->holdResult = false;
    phone()->toggleHold();
    EXPECT_FALSE(state().isHeld);
    EXPECT_EQ(haptics->played.size(), 1); // only "connected"
    engine->holdResult = true;
    phone()->toggleHold();
    EXPECT_TRUE(state().isHeld);
    EXPECT_EQ(haptics->played.last(), CallHaptic::changed);
    ASSERT_EQ(callUi->held.size(), 1);
    EXPECT_TRUE(callUi->held.first().second);
    // The same toggle releases a held call, through the engine's separate unhold.
    phone()->toggleHold();
    EXPECT_FALSE(state().isHeld);
    EXPECT_EQ(engine->unholds, QStringList{QStringLiteral("c1")});

    phone()->toggleMute();
    EXPECT_TRUE(state().isMuted);
    EXPECT_TRUE(engine->muted.value(QStringLiteral("c1")));

    phone()->toggleSpeaker();
    EXPECT_TRUE(state().isSpeakerOn);
    EXPECT_EQ(engine->speaker, true);
    engine->sendCallEnded(QStringLiteral("c1"), CallEndReason::normal);
    EXPECT_EQ(engine->speaker, false); // switched off with the call
    EXPECT_FALSE(state().isSpeakerOn);
}
