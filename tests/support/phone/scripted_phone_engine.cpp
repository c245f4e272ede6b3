/*
 * Plays a phone engine from memory: requests are appended to public lists, and the send methods
 * update the private call and registration state before they emit the matching event. That order
 * lets a handler which queries the engine during an event see the new state. Hold takes two steps,
 * since hold() only stores the callback and completeHold() later marks the call held and runs it.
 */
#include "support/phone/scripted_phone_engine.h"

using namespace halvestra;

void ScriptedPhoneEngine::sendCallStarted(const EngineCallStarted &event, const QString &sipCallId)
{
    m_calls.append(event.callId);
    // Without a SIP id no entry is made, so sipCallId() gives nullopt rather than an empty string.
    if (!sipCallId.isEmpty())
        m_sipCallIds.insert(event.callId, sipCallId);
    send(event);
}

void ScriptedPhoneEngine::sendCallConfirmed(const QString &callId)
{
    send(EngineCallConfirmed{callId});
}

void ScriptedPhoneEngine::sendCallEnded(const QString &callId, CallEndReason reason)
{
    // The call is forgotten before the event goes out, so a hold() made from a handler of the end
    // event already returns false.
    m_calls.removeAll(callId);
    m_held.removeAll(callId);
    m_sipCallIds.remove(callId);
    send(EngineCallEnded{callId, reason});
}

void ScriptedPhoneEngine::sendRegistered()
{
    m_registered = true;
    send(EngineRegistered{});
}

void ScriptedPhoneEngine::sendRegistrationFailed()
{
    m_registered = false;
    send(EngineRegistrationFailed{});
}

void ScriptedPhoneEngine::sendDisconnected()
{
    m_registered = false;
    send(EngineDisconnected{});
}

void ScriptedPhoneEngine::completeHold(const QString &callId)
{
    if (!m_held.contains(callId))
        m_held.append(callId);
    // take() removes the callback before it runs, so the callback may place a new hold for the
    // same call without its entry being lost. With no callback stored, nothing runs.
    if (const Callback onHeld = pendingHolds.take(callId))
        onHeld();
}

QCoro::Task<void> ScriptedPhoneEngine::start(PhoneCredentials credentials,
                                             std::optional<QString> displayName,
                                             std::optional<QSslConfiguration> socketTls)
{
    // Drops the state of an earlier run and also counts in `stops`: one start() followed by one
    // stop() leaves `stops` at 2.
    stop();
    starts.append({std::move(credentials), std::move(displayName), std::move(socketTls)});
    // The attempt is already recorded, and the engine stays stopped after the throw.
    if (startFailure)
        std::rethrow_exception(startFailure);
    m_running = true;
    co_return;
}

void ScriptedPhoneEngine::updateCredentials(const PhoneCredentials &credentials)
{
    if (m_running)
        credentialUpdates.append(credentials);
}

void ScriptedPhoneEngine::stop()
{
    ++stops;
    m_running = false;
    m_registered = false;
    m_calls.clear();
    m_held.clear();
    m_sipCallIds.clear();
    pendingHolds.clear();
}

QCoro::Task<bool> ScriptedPhoneEngine::dial(QString number, DialOptions options)
{
    dials.append({number, options.silent});
    // A dial on a stopped engine is still recorded but gives false, whatever dialResult says.
    co_return m_running &&dialResult;
}

void ScriptedPhoneEngine::answer(const QString &callId)
{
    answered.append(callId);
}

void ScriptedPhoneEngine::terminate(const QString &callId, TerminateOptions options)
{
    terminations.append({callId, options.busy});
}

bool ScriptedPhoneEngine::hold(const QString &callId, Callback onHeld)
{
    // Recorded before the checks, so refused requests show up in the list too.
    holds.append(callId);
    if (!m_calls.contains(callId) || !holdResult)
        return false;
    // A second hold of the same call replaces the callback still waiting. The call does not count
    // as held yet.
    if (onHeld)
        pendingHolds.insert(callId, std::move(onHeld));
    return true;
}

bool ScriptedPhoneEngine::unhold(const QString &callId)
{
    unholds.append(callId);
    if (!m_calls.contains(callId) || !unholdResult)
        return false;
    m_held.removeAll(callId);
    return true;
}

bool ScriptedPhoneEngine::isLocallyHeld(const QString &callId) const
{
    return m_held.contains(callId);
}

void ScriptedPhoneEngine::setMuted(const QString &callId, bool isMuted)
{
    muted.insert(callId, isMuted);
}

void ScriptedPhoneEngine::setSpeaker(bool on)
{
    speaker = on;
}

void ScriptedPhoneEngine::sendDtmf(const QString &callId, const QString &digits)
{
    dtmf.append({callId, digits});
}

void ScriptedPhoneEngine::transfer(const QString &callId, Callback onAccepted, Callback onFailed,
                                   const QString &target, TransferOptions options)
{
    transfers.append(
        {callId, target, options.replacesCallId, std::move(onAccepted), std::move(onFailed)});
}

std::optional<QString> ScriptedPhoneEngine::sipCallId(const QString &callId) const
{
    if (!m_sipCallIds.contains(callId))
        return std::nullopt;
    return m_sipCallIds.value(callId);
}

std::optional<QString> ScriptedPhoneEngine::currentCallId() const
{
    // Gives an id only when exactly one call is known; with none or with two there is no single
    // current call.
    if (m_calls.size() != 1)
        return std::nullopt;
    return m_calls.first();
}
