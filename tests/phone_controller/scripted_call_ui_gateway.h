/*
 * Stands in for the system call UI in controller tests. Requests from the controller end up in the
 * public lists, while report() sends events the other way, as if the user had acted in the system
 * UI. The two scripted answers can be changed before the controller asks.
 */
#pragma once

#include "platform/call_ui/call_ui_gateway.h"

#include <QList>
#include <QStringList>

#include <optional>

// A call-UI gateway that records what the controller tells it. The microphone answer is
// scripted: a value answers at once, none leaves the question open until answerMicrophone().
class ScriptedCallUiGateway final : public halvestra::CallUiGateway
{
    Q_OBJECT
public:
    // Reset it to leave the question open; a false value refuses at once.
    std::optional<bool> microphone = true;
    // What endRemotely() returns; the id is recorded either way.
    bool endRemotelyHandled = true;

    int microphoneQuestions = 0;
    QStringList outgoing; // id
    QStringList incoming; // id
    QStringList answered;
    QStringList ended;
    QStringList endedRemotely;
    QStringList connected;
    QList<std::pair<QString, bool>> held;
    QList<std::pair<QString, bool>> mutedCalls;

    // Has an effect only while a question is open: the signal is not stored for a later
    // requestMicrophone().
    void answerMicrophone(bool allowed) { Q_EMIT microphoneAnswered(allowed); }
    void report(const halvestra::CallUiEvent &event) { Q_EMIT callUiEvent(event); }

    QCoro::Task<bool> requestMicrophone() override;
    QCoro::Task<void> startOutgoing(QString id, QString name, QString number) override;
    QCoro::Task<void> showIncoming(QString id, QString name,
                                   std::optional<QString> number) override;
    QCoro::Task<void> answer(QString id) override;
    QCoro::Task<void> end(QString id) override;
    QCoro::Task<bool> endRemotely(QString id, halvestra::RemoteEndReason reason) override;
    QCoro::Task<void> setHeld(QString id, bool isHeld) override;
    QCoro::Task<void> setMuted(QString id, bool isMuted) override;
    QCoro::Task<void> setConnected(QString id) override;
    QCoro::Task<void> setVideo(QString id, bool video) override;

Q_SIGNALS:
    void microphoneAnswered(bool allowed);
};
