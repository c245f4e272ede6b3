#pragma once

#include "platform/call_ui/call_ui_gateway.h"

#include <QSet>

namespace halvestra {

// The desktop has no system call UI: calls are shown by the call presenter and the call views.
// This gateway only records which incoming calls are shown and reports every answer as
// CallUiAccepted at once, which is how each Answer on the desktop reaches the engine.
class DesktopCallUiGateway final : public CallUiGateway
{
    Q_OBJECT
public:
    using CallUiGateway::CallUiGateway;

    // The desktop asks no microphone question of its own: true.
    QCoro::Task<bool> requestMicrophone() override;
    QCoro::Task<void> startOutgoing(QString id, QString name, QString number) override;
    QCoro::Task<void> showIncoming(QString id, QString name,
                                   std::optional<QString> number) override;
    // Also for ids never shown.
    QCoro::Task<void> answer(QString id) override;
    QCoro::Task<void> end(QString id) override;
    // True when the call was shown (it is forgotten).
    QCoro::Task<bool> endRemotely(QString id, RemoteEndReason reason) override;
    QCoro::Task<void> setHeld(QString id, bool held) override;
    QCoro::Task<void> setMuted(QString id, bool muted) override;
    QCoro::Task<void> setConnected(QString id) override;
    QCoro::Task<void> setVideo(QString id, bool video) override;

    // The incoming calls shown and not yet answered or ended.
    const QSet<QString> &shownIncoming() const { return m_shown; }

private:
    QSet<QString> m_shown;
};

} // namespace halvestra
