/*
 * Runs the main call from dialling or ringing to its end, keeping the SIP engine, the native call
 * UI and the published PhoneState in step. An outgoing call passes through call(), the microphone
 * question and dial(). The engine then reports back through onCallStarted, onCallConfirmed and
 * onCallEnded, which match each event's call id against the main call, a second leg and a
 * replacement call. Hanging up or rejecting an engine call only asks for its end; the end event
 * leads to finishCall, which resets the shared ids and flags and picks the next status. Coroutines
 * that touch members after a co_await check an alive guard first.
 */
#include "features/phone/phone_controller.h"

#include "features/phone/call_haptics.h"
#include "features/phone/phone_engine.h"
#include "platform/call_ui/call_ui_gateway.h"
#include "platform/lock_screen/lock_screen_gateway.h"
#include "runtime/async/unawaited.h"

#include <QCoroFuture>
#include <QPromise>
#include <QUuid>

using namespace std::chrono_literals;

namespace halvestra {

namespace {

// A microphone question still open after this long counts as refused.
constexpr std::chrono::milliseconds microphoneWait = 30s;
// How long a number dialled without a registration may wait for one before the call fails.
constexpr std::chrono::milliseconds queuedDialWait = 10s;
constexpr std::chrono::milliseconds transientErrorShown = 8s;

// This id names the call towards the call UI only and is independent of the engine's call id, so
// the UI can show an outgoing call before the engine has given it an id.
QString newCallUiId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Maps an ending to the error shown for it; no value means the ending was no failure. The switch
// has no default, so a compiler can warn about a reason left out, and a value that matches no case
// still yields callFailed.
std::optional<PhoneError> errorFor(CallEndReason reason)
{
    switch (reason) {
    case CallEndReason::normal:
    case CallEndReason::canceled:
    case CallEndReason::answeredElsewhere:
        return std::nullopt;
    case CallEndReason::busy:
        return PhoneError::busy;
    case CallEndReason::microphone:
        return PhoneError::microphone;
    case CallEndReason::media:
        return PhoneError::mediaLost;
    case CallEndReason::connection:
        return PhoneError::connectionLost;
    case CallEndReason::failed:
        break;
    }
    return PhoneError::callFailed;
}

// These errors are cleared by finishCall's timer when the phone is still registered. Others, such
// as a refused microphone, stay until something else changes the state.
bool transientError(PhoneError error)
{
    return error == PhoneError::busy || error == PhoneError::callFailed ||
           error == PhoneError::mediaLost;
}

// The first answer settles the question: the gateway's, or the time-out's refusal.
struct MicrophoneQuestion
{
    QPromise<bool> promise;
    bool settled = false;

    // Called by both the timer and askGateway. The flag turns the second call into a no-op, so the
    // promise receives one result and finishes once.
    void settle(bool allowed)
    {
        if (settled)
            return;
        settled = true;
        promise.addResult(allowed);
        promise.finish();
    }
};

// Both pointers are taken by value, so the gateway and the question stay alive in the coroutine
// frame even when the time-out has already let the caller go on.
QCoro::Task<void> askGateway(std::shared_ptr<CallUiGateway> gateway,
                             std::shared_ptr<MicrophoneQuestion> question)
{
    QCoro::Task<bool> asking = gateway->requestMicrophone();
    bool allowed = false;
    try {
        allowed = co_await std::move(asking);
    } catch (...) {
        allowed = false; // a gateway that cannot ask has no permission to give
    }
    question->settle(allowed);
}

void logCallUiError(std::exception_ptr error)
{
    qWarning("call UI step failed: %s", qPrintable(describeError(error)));
}

} // namespace

// Lets the gateway's answer race the timer. A gateway that answers yes after 40 s finds the
// question settled with false at 30 s, and its answer is dropped.
QCoro::Task<bool> PhoneController::microphoneAllowed()
{
    auto question = std::make_shared<MicrophoneQuestion>();
    question->promise.start();
    QFuture<bool> answer = question->promise.future();
    AppTimer timeout =
        m_deps.clock->singleShot(microphoneWait, [question] { question->settle(false); });
    // Not awaited: the wait is on the shared future, so the time-out can end it even if the
    // gateway never replies.
    unawaited(askGateway(m_deps.callUi, question), logCallUiError);
    const bool allowed = co_await answer;
    co_return allowed;
}

// Places an outgoing call. The status becomes calling before the microphone question is asked; a
// refusal takes it back without the engine or the call UI having heard of the call. A blank
// number, a disposed controller, an existing call or an already queued number makes it a no-op.
QCoro::Task<void> PhoneController::call(QString number, std::optional<QString> name,
                                        std::optional<CallConference> conference)
{
    number = number.trimmed();
    if (number.isEmpty() || m_disposed)
        co_return;
    if (!state().canDial() || m_callId || m_queuedNumber)
        co_return;
    // Read now because the status is overwritten just below. After a refusal the phone returns to
    // connecting only if it was connecting before and is still unregistered; if registration came
    // through during the question, it returns to ready.
    const bool wasConnecting = state().status == PhoneStatus::connecting;
    PhoneState placing = state();
    placing.status = PhoneStatus::calling;
    placing.error.reset();
    placing.remoteName = name;
    placing.remoteNumber = number;
    placing.conference = conference;
    setState(std::move(placing));

    const AliveGuard g = guard();
    QCoro::Task<bool> asking = microphoneAllowed();
    const bool allowed = co_await std::move(asking);
    if (!g)
        co_return;
    if (!allowed) {
        const bool stillConnecting = wasConnecting && !m_deps.engine->isRegistered();
        setState(
            PhoneState::withoutCall(stillConnecting ? PhoneStatus::connecting : PhoneStatus::ready,
                                    PhoneError::microphone));
        co_return;
    }
    m_uiCallId = newCallUiId();
    // An empty name counts as none for the call UI, which then shows the number; the state keeps
    // the name as it was given.
    const QString shownName = name && !name->isEmpty() ? *name : number;
    tellCallUi(m_deps.callUi->startOutgoing(*m_uiCallId, shownName, number));
    if (m_deps.engine->isRegistered()) {
        QCoro::Task<void> dialing = dial(number);
        co_await std::move(dialing);
        co_return;
    }
    // Dialled by onRegistered once the registration holds.
    m_queuedNumber = number;
    // finishCall does not touch m_queuedNumber, so it is emptied here; left set, it would make
    // call() refuse the next number. The UI entry made above is still open and is closed by
    // finishCall.
    m_queuedDialTimer = m_deps.clock->singleShot(queuedDialWait, [this] {
        if (!m_queuedNumber)
            return;
        m_queuedNumber.reset();
        finishCall(PhoneError::callFailed);
    });
}

// Hands the number to the engine. A true result means only that the engine took it; false ends the
// attempt with callFailed, since no start event is expected then.
QCoro::Task<void> PhoneController::dial(QString number)
{
    const AliveGuard g = guard();
    // Set before the engine is asked, so that a start event arriving while dial is still pending
    // is recognised as this call.
    m_awaitingMainCall = true;
    QCoro::Task<bool> dialing = m_deps.engine->dial(number);
    const bool handed = co_await std::move(dialing);
    if (!g)
        co_return;
    if (handed)
        co_return; // the call's id arrives with its start event
    m_awaitingMainCall = false;
    finishCall(PhoneError::callFailed);
}

// Timer and number go together, so the time-out of one queued dial does not outlast its number.
void PhoneController::dropQueuedDial()
{
    m_queuedDialTimer.cancel();
    m_queuedNumber.reset();
}

// Sorts each new engine call into a role. For outgoing ones the second leg is tested first, then
// the main call, then a call the peer asked for. Incoming ones are tested as a replacement before
// the busy check, because a replacement arrives while the main call is still up.
void PhoneController::onCallStarted(const EngineCallStarted &event)
{
    if (!event.incoming) {
        if (m_awaitingSecondLeg) {
            m_awaitingSecondLeg = false;
            m_secondLegId = event.callId;
            m_secondLegSettled = false;
            return;
        }
        if (!m_callId && m_awaitingMainCall) {
            m_awaitingMainCall = false;
            m_callId = event.callId;
            m_endingLocally = false;
            return;
        }
        // Not dialled here: the peer asked for it (a transfer by REFER). It stays beside the
        // main call until it is confirmed; anything more is a call nobody could see, so it ends.
        if (m_callId && !m_replacement) {
            m_replacement = event;
            return;
        }
        m_deps.engine->terminate(event.callId);
        return;
    }
    // The party of an attended transfer made elsewhere, taking the place of the call it names:
    // the same conversation goes on with them. The stack answers it by itself.
    if (replacesMainCall(event)) {
        m_replacement = event;
        return;
    }
    // A call still being decided on counts as occupying the phone, so another one arriving
    // meanwhile gets busy.
    if (callExists() || m_deciding) {
        terminateBusy(event.callId);
        return;
    }
    // The native call UI's decline of a pushed call settles it before anything else.
    if (std::exchange(m_declineNextIncoming, false)) {
        terminateBusy(event.callId);
        return;
    }
    if (!m_deps.declineIncoming) {
        ring(event);
        return;
    }
    // Set before the coroutine starts, because decideIncoming compares it with its own call to see
    // whether the answer still matters.
    m_deciding = event.callId;
    unawaited(decideIncoming(event), logCallUiError);
}

// Takes the event by value, since the caller's reference may be gone when the answer arrives.
// onCallEnded empties m_deciding if the caller gives up first, which makes a late answer count for
// nothing.
QCoro::Task<void> PhoneController::decideIncoming(EngineCallStarted event)
{
    const AliveGuard g = guard();
    QCoro::Task<bool> asking = m_deps.declineIncoming();
    bool declined = false;
    try {
        declined = co_await std::move(asking);
    } catch (...) {
        // An answer that cannot be had declines nothing: the call rings.
        qWarning("deciding an arriving call failed: %s",
                 qPrintable(describeError(std::current_exception())));
    }
    // The caller gave up, or the phone stopped, while it was being decided.
    if (!g || m_deciding != event.callId)
        co_return;
    m_deciding.reset();
    // Quiet hours that decline calls, or a call the user placed meanwhile.
    if (declined || callExists()) {
        terminateBusy(event.callId);
        co_return;
    }
    ring(event);
}

// Makes the call the main call and shows it. A missing name is replaced by the number; when both
// are missing, the state holds no name and the call UI gets an empty string.
void PhoneController::ring(const EngineCallStarted &event)
{
    m_callId = event.callId;
    m_endingLocally = false;
    m_uiCallId = newCallUiId();
    const std::optional<QString> name = event.remoteName ? event.remoteName : event.remoteNumber;
    PhoneState ringing = state();
    ringing.status = PhoneStatus::incoming;
    ringing.error.reset();
    ringing.remoteName = name;
    ringing.remoteNumber = event.remoteNumber;
    setState(std::move(ringing));
    tellCallUi(
        m_deps.callUi->showIncoming(*m_uiCallId, name.value_or(QString()), event.remoteNumber));
}

// Ends a call with the busy option, for the places where this side turns a call down.
void PhoneController::terminateBusy(const QString &callId)
{
    TerminateOptions busy;
    busy.busy = true;
    m_deps.engine->terminate(callId, busy);
}

// Holds only for a connected main call that is not being ended here and has no replacement
// waiting. The first test matters: without it, an event naming no call would equal an empty
// m_callId, as two empty optionals compare equal.
bool PhoneController::replacesMainCall(const EngineCallStarted &event) const
{
    return event.replacesCallId && event.replacesCallId == m_callId && !m_replacement &&
           !m_endingLocally && state().status == PhoneStatus::inCall;
}

// The replacement and the second leg are tested before the main call because their confirmation
// has other effects. An empty optional never equals an id, so an absent leg matches nothing.
void PhoneController::onCallConfirmed(const EngineCallConfirmed &event)
{
    if (m_replacement && event.callId == m_replacement->callId) {
        adoptReplacement();
        return;
    }
    if (event.callId == m_secondLegId) {
        onSecondLegConfirmed();
        return;
    }
    if (event.callId != m_callId)
        return;
    PhoneState connected = state();
    connected.status = PhoneStatus::inCall;
    connected.connectedAt = m_deps.clock->now();
    setState(std::move(connected));
    m_deps.haptics->play(CallHaptic::connected);
    if (m_uiCallId)
        tellCallUi(m_deps.callUi->setConnected(*m_uiCallId));
}

// Makes the confirmed replacement the main call. The call UI entry is kept, so the user sees one
// continuing call with another party. Hold, mute and conference belonged to the old call and are
// reset.
void PhoneController::adoptReplacement()
{
    const EngineCallStarted party = *std::exchange(m_replacement, std::nullopt);
    // The id is swapped before the old call is terminated below, so that call's end event matches
    // no known call and onCallEnded ignores it instead of finishing the new one.
    const std::optional<QString> previous = std::exchange(m_callId, party.callId);
    m_endingLocally = false;
    PhoneState next = state();
    next.status = PhoneStatus::inCall;
    next.connectedAt = m_deps.clock->now();
    next.remoteName = party.remoteName ? party.remoteName : party.remoteNumber;
    next.remoteNumber = party.remoteNumber;
    next.conference.reset();
    next.isHeld = false;
    next.isMuted = false;
    setState(std::move(next));
    m_deps.haptics->play(CallHaptic::connected);
    if (m_uiCallId)
        tellCallUi(m_deps.callUi->setConnected(*m_uiCallId));
    // The transferor usually ends the first call itself; when it has not, this side does.
    if (previous)
        m_deps.engine->terminate(*previous);
}

// Takes over when the first call ends before the replacement is confirmed. The connection time
// stays empty until onCallConfirmed, which now finds this id in m_callId and treats it as the main
// call.
void PhoneController::promoteReplacement()
{
    const EngineCallStarted party = *std::exchange(m_replacement, std::nullopt);
    m_callId = party.callId;
    m_endingLocally = false;
    PhoneState next = state();
    // An incoming one is answered already and only waits for its confirmation.
    next.status = party.incoming ? PhoneStatus::answering : PhoneStatus::calling;
    next.connectedAt.reset();
    next.remoteName = party.remoteName ? party.remoteName : party.remoteNumber;
    next.remoteNumber = party.remoteNumber;
    next.conference.reset();
    next.isHeld = false;
    next.isMuted = false;
    setState(std::move(next));
}

// Works out which call has gone before touching the main one: an undecided call, a failed
// replacement and a second leg all leave the main call as it is.
void PhoneController::onCallEnded(const EngineCallEnded &event)
{
    if (event.callId == m_deciding) {
        m_deciding.reset(); // gone before it rang: nothing was shown
        return;
    }
    if (m_replacement && event.callId == m_replacement->callId) {
        m_replacement.reset(); // the transfer failed: the first call goes on
        return;
    }
    if (event.callId == m_secondLegId) {
        onSecondLegEnded(event);
        return;
    }
    if (event.callId != m_callId)
        return;
    // The transferor hung up before the transferred call answered: that call is the call now.
    if (m_replacement && !m_endingLocally) {
        promoteReplacement();
        return;
    }
    std::optional<PhoneError> error;
    // An ending requested here is no failure, whatever reason the engine gives. The exception is
    // the refused microphone, which answerCall puts into the state before terminating the call.
    if (m_endingLocally) {
        if (state().error == PhoneError::microphone)
            error = PhoneError::microphone;
    } else {
        error = errorFor(event.reason);
    }
    std::optional<RemoteEndReason> endedRemotely;
    if (event.reason == CallEndReason::answeredElsewhere)
        endedRemotely = RemoteEndReason::answeredElsewhere;
    finishCall(error, endedRemotely);
}

// Clears all that belongs to the call and settles on ready or error. It also serves attempts that
// never reached the engine, such as a queued number that timed out.
void PhoneController::finishCall(std::optional<PhoneError> error,
                                 std::optional<RemoteEndReason> endedRemotely)
{
    // Tested before the ids are reset below; with neither id there was no call to feel the end of.
    if (m_callId || m_uiCallId)
        m_deps.haptics->play(error ? CallHaptic::failed : CallHaptic::ended);
    if (m_secondLegId) {
        // Marked first, so that an end event raised from within terminate finds the leg settled
        // and recoverOriginal does not try to bring the main call back.
        m_secondLegSettled = true;
        m_deps.engine->terminate(*m_secondLegId);
    }
    if (m_replacement)
        m_deps.engine->terminate(std::exchange(m_replacement, std::nullopt)->callId);
    m_secondLegId.reset();
    m_awaitingSecondLeg = false;
    m_secondLegNumber.clear();
    m_callId.reset();
    m_endingLocally = false;
    m_awaitingMainCall = false;
    m_heldByOtherCall.reset();
    const std::optional<QString> uiId = std::exchange(m_uiCallId, std::nullopt);
    if (uiId) {
        // Only a call that was still ringing is removed as answered elsewhere. This has to run
        // before setState below replaces the incoming status.
        if (endedRemotely && state().status == PhoneStatus::incoming)
            unawaited(endRemotely(*uiId), logCallUiError);
        else
            tellCallUi(m_deps.callUi->end(*uiId));
    }
    if (state().isSpeakerOn)
        m_deps.engine->setSpeaker(false);
    const bool registered = m_deps.engine->isRegistered();
    // Without a registration even a normal hang-up ends in the error status with connectionLost,
    // and a reconnect is scheduled. An error already given is kept, so a busy peer still shows as
    // busy.
    if (!error && !registered)
        error = PhoneError::connectionLost;
    setState(PhoneState::withoutCall(registered ? PhoneStatus::ready : PhoneStatus::error, error));
    // Stops the timer of an earlier call, which could otherwise clear this call's error too soon.
    m_errorTimer.cancel();
    if (registered && error && transientError(*error)) {
        const PhoneError shown = *error;
        m_errorTimer = m_deps.clock->singleShot(transientErrorShown, [this, shown] {
            // Clears only the error it was started for. If the user has dialled again within the 8
            // s, the status is no longer ready and the new call's state is left alone.
            if (state().status == PhoneStatus::ready && state().error == shown)
                setError(std::nullopt);
        });
    }
    if (!registered)
        scheduleReconnect();
}

// Asks the gateway to remove the ringing entry as answered elsewhere, and falls back to a plain
// end when it returns false or throws. The gateway is held by its own pointer and the id by value,
// so the coroutine needs no member after its first wait.
QCoro::Task<void> PhoneController::endRemotely(QString uiId)
{
    const std::shared_ptr<CallUiGateway> gateway = m_deps.callUi;
    QCoro::Task<bool> removing = gateway->endRemotely(uiId, RemoteEndReason::answeredElsewhere);
    bool handled = false;
    try {
        handled = co_await std::move(removing);
    } catch (...) {
        handled = false;
    }
    if (handled)
        co_return;
    QCoro::Task<void> ending = gateway->end(uiId);
    co_await std::move(ending);
}

QCoro::Task<void> PhoneController::answer()
{
    if (!m_uiCallId || state().status != PhoneStatus::incoming)
        co_return;
    // The gateway reports the answer as CallUiAccepted, which answers the SIP call.
    const std::shared_ptr<CallUiGateway> gateway = m_deps.callUi;
    QCoro::Task<void> answering = gateway->answer(*m_uiCallId);
    co_await std::move(answering);
}

// Answers the call in the engine once the call UI has accepted it. The status moves to answering
// before the question is asked, so a second accept meanwhile fails the status test and does
// nothing.
QCoro::Task<void> PhoneController::answerCall()
{
    if (!m_callId || state().status != PhoneStatus::incoming)
        co_return;
    // Kept to compare after the wait: m_callId may then be empty or name another call, which this
    // answer must not touch.
    const QString callId = *m_callId;
    PhoneState answering = state();
    answering.status = PhoneStatus::answering;
    setState(std::move(answering));

    const AliveGuard g = guard();
    QCoro::Task<bool> asking = microphoneAllowed();
    const bool allowed = co_await std::move(asking);
    if (!g || m_callId != callId)
        co_return; // the call ended while the question was open
    if (allowed) {
        try {
            m_deps.engine->answer(callId);
        } catch (...) {
            finishCall(PhoneError::callFailed);
        }
        co_return;
    }
    // The error is set first so that the call's end, however soon it comes, keeps it.
    m_endingLocally = true;
    setError(PhoneError::microphone);
    terminateBusy(callId);
}

// Only asks for the end. The flag makes onCallEnded report no failure when the end event arrives.
void PhoneController::reject()
{
    if (!m_callId)
        return;
    m_endingLocally = true;
    terminateBusy(*m_callId);
}

// A queued number has no engine call and so no end event to wait for; it is finished here
// directly. A real call is only terminated, and its end event does the cleaning up.
void PhoneController::hangUp()
{
    if (!m_callId && m_queuedNumber) {
        dropQueuedDial();
        finishCall(std::nullopt);
        return;
    }
    if (!m_callId)
        return;
    m_endingLocally = true;
    if (m_secondLegId) {
        m_secondLegSettled = true;
        m_deps.engine->terminate(*m_secondLegId);
    }
    // Tested again in case ending the second leg has already led to the call being cleared.
    if (m_callId)
        m_deps.engine->terminate(*m_callId);
}

void PhoneController::toggleHold()
{
    setHeld(!state().isHeld, false);
}

// Changes the hold state once the engine accepts it; a refusal leaves the state as it was. A
// change that came from the call UI is not sent back to it.
void PhoneController::setHeld(bool held, bool fromCallUi)
{
    // Any request to resume forgets the other call, even when nothing is left to change. A call
    // the user resumed by hand is therefore not touched again when that other call ends.
    if (!held)
        m_heldByOtherCall.reset();
    if (!m_callId || held == state().isHeld)
        return;
    const bool accepted = held ? m_deps.engine->hold(*m_callId) : m_deps.engine->unhold(*m_callId);
    if (!accepted)
        return;
    PhoneState next = state();
    next.isHeld = held;
    setState(std::move(next));
    m_deps.haptics->play(CallHaptic::changed);
    if (!fromCallUi && m_uiCallId)
        tellCallUi(m_deps.callUi->setHeld(*m_uiCallId, held));
}

void PhoneController::toggleMute()
{
    setMuted(!state().isMuted, false);
}

// Applies to the main call and also to a consulted party's leg, so muting during a consultation
// silences the user towards both.
void PhoneController::setMuted(bool muted, bool fromCallUi)
{
    if (!m_callId || muted == state().isMuted)
        return;
    m_deps.engine->setMuted(*m_callId, muted);
    // An added person's leg stays muted: it only carries the party until the merge.
    if (m_secondLegId && !adding())
        m_deps.engine->setMuted(*m_secondLegId, muted);
    PhoneState next = state();
    next.isMuted = muted;
    setState(std::move(next));
    if (!fromCallUi && m_uiCallId)
        tellCallUi(m_deps.callUi->setMuted(*m_uiCallId, muted));
}

void PhoneController::toggleSpeaker()
{
    const bool on = !state().isSpeakerOn;
    m_deps.engine->setSpeaker(on);
    PhoneState next = state();
    next.isSpeakerOn = on;
    setState(std::move(next));
}

// Keys go to the consulted party once that leg is connected, and to the main call otherwise,
// including while a person is being added. Without a target nothing is sent and no key haptic is
// played.
void PhoneController::sendDtmf(const QString &digits)
{
    const bool consulting = state().transferStatus == TransferStatus::consulting &&
                            state().consultationPurpose == ConsultationPurpose::transfer;
    const std::optional<QString> target = consulting ? m_secondLegId : m_callId;
    if (!target)
        return;
    m_deps.engine->sendDtmf(*target, digits);
    m_deps.haptics->play(CallHaptic::key);
}

void PhoneController::setCallVideo(bool video)
{
    if (m_uiCallId)
        tellCallUi(m_deps.callUi->setVideo(*m_uiCallId, video));
}

// Carries out what the user did in the native call UI. Events must carry the id of the current
// entry, so a late one about an earlier call is dropped.
void PhoneController::onCallUiEvent(const CallUiEvent &event)
{
    const QString id = callUiEventId(event);
    if (id.isEmpty()) {
        // The native call UI about a pushed call whose INVITE has not come (phones only).
        if (std::holds_alternative<CallUiEnded>(event) ||
            std::holds_alternative<CallUiDeclined>(event)) {
            unawaited(m_deps.lockScreen->showOverLockScreen(false), logCallUiError);
            if (state().answeringWake) {
                PhoneState next = state();
                next.answeringWake = false;
                setState(std::move(next));
            }
            // Nothing can be terminated yet, so the decline is remembered and onCallStarted
            // applies it when the call arrives.
            m_declineNextIncoming = true;
        }
        return;
    }
    if (id != m_uiCallId)
        return;
    std::visit(
        [this](const auto &e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, CallUiDtmf>) {
                sendDtmf(e.digits);
            } else if constexpr (std::is_same_v<E, CallUiHeld>) {
                setHeld(e.held, true);
            } else if constexpr (std::is_same_v<E, CallUiMuted>) {
                setMuted(e.muted, true);
            } else if constexpr (std::is_same_v<E, CallUiEnded>) {
                // When this side is already ending the call, the UI's report is just the echo of
                // that and must not hang up a second time.
                if (!m_endingLocally)
                    hangUp();
            } else if constexpr (std::is_same_v<E, CallUiDeclined>) {
                reject();
            } else {
                // This branch takes every event type not named above and answers the call, so a
                // new type added to CallUiEvent needs its own branch.
                unawaited(answerCall(), logCallUiError);
            }
        },
        event);
}

// Holds our call when another call in the native UI connects. A call already held is left out, so
// it is not resumed automatically later. Ids are compared without regard to case, since the hex
// digits of a UUID may come back in either.
void PhoneController::onCallConnected(const QString &callUiId)
{
    if (!m_uiCallId || callUiId.compare(*m_uiCallId, Qt::CaseInsensitive) == 0 || state().isHeld) {
        return;
    }
    setHeld(true, false);
    // Recorded only if the hold took effect; the engine may have refused it.
    if (state().isHeld)
        m_heldByOtherCall = callUiId;
}

// Resumes only when the call that caused the hold ends. If B put our call on hold, the end of C
// changes nothing and the end of B resumes it.
void PhoneController::onCallEnding(const QString &callUiId)
{
    if (m_heldByOtherCall && callUiId.compare(*m_heldByOtherCall, Qt::CaseInsensitive) == 0)
        setHeld(false, false);
}

} // namespace halvestra
