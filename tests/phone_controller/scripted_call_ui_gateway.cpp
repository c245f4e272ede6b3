/*
 * Each call UI request completes at once, and those that tests look at leave their id in a list
 * first. The exception is the microphone question, which can stay suspended until a test answers
 * it.
 */
#include "scripted_call_ui_gateway.h"

#include "runtime/async/signal_wait.h"

using namespace halvestra;

QCoro::Task<bool> ScriptedCallUiGateway::requestMicrophone()
{
    ++microphoneQuestions;
    if (microphone)
        co_return *microphone;
    // The counter has already gone up, so a test can see that the question is open before it
    // answers.
    const std::optional<bool> answer =
        co_await waitForSignal(this, &ScriptedCallUiGateway::microphoneAnswered);
    // A wait that ends without a value counts as a refusal.
    co_return answer.value_or(false);
}

QCoro::Task<void> ScriptedCallUiGateway::startOutgoing(QString id, QString, QString)
{
    outgoing.append(id);
    co_return;
}

QCoro::Task<void> ScriptedCallUiGateway::showIncoming(QString id, QString, std::optional<QString>)
{
    incoming.append(id);
    co_return;
}

QCoro::Task<void> ScriptedCallUiGateway::answer(QString id)
{
    answered.append(id);
    // Plays the system UI's part: answering in the app comes back as an accepted event, sent
    // before this task completes.
    Q_EMIT callUiEvent(CallUiAccepted{id});
    co_return;
}

QCoro::Task<void> ScriptedCallUiGateway::end(QString id)
{
    ended.append(id);
    co_return;
}

QCoro::Task<bool> ScriptedCallUiGateway::endRemotely(QString id, RemoteEndReason)
{
    endedRemotely.append(id);
    co_return endRemotelyHandled;
}

QCoro::Task<void> ScriptedCallUiGateway::setHeld(QString id, bool isHeld)
{
    held.append({id, isHeld});
    co_return;
}

QCoro::Task<void> ScriptedCallUiGateway::setMuted(QString id, bool isMuted)
{
    mutedCalls.append({id, isMuted});
    co_return;
}

QCoro::Task<void> ScriptedCallUiGateway::setConnected(QString id)
{
    connected.append(id);
    co_return;
}

QCoro::Task<void> ScriptedCallUiGateway::setVideo(QString, bool)
{
    co_return;
}
