/*
 * Keeps a set of shown incoming calls and turns an answer directly into a signal; the remaining
 * operations complete without effect. showIncoming() adds an id, and answer(), end() and
 * endRemotely() take it out.
 */
#include "platform/call_ui/desktop_call_ui_gateway.h"

namespace halvestra {

QCoro::Task<bool> DesktopCallUiGateway::requestMicrophone()
{
    co_return true;
}

QCoro::Task<void> DesktopCallUiGateway::startOutgoing(QString, QString, QString)
{
    co_return;
}

QCoro::Task<void> DesktopCallUiGateway::showIncoming(QString id, QString, std::optional<QString>)
{
    m_shown.insert(id);
    co_return;
}

QCoro::Task<void> DesktopCallUiGateway::answer(QString id)
{
    // Forgotten before the signal, so a directly connected slot no longer finds the call in
    // shownIncoming().
    m_shown.remove(id);
    Q_EMIT callUiEvent(CallUiAccepted{id});
    co_return;
}

QCoro::Task<void> DesktopCallUiGateway::end(QString id)
{
    m_shown.remove(id);
    co_return;
}

QCoro::Task<bool> DesktopCallUiGateway::endRemotely(QString id, RemoteEndReason)
{
    // A second call with the same id yields false, as the first one took it out.
    co_return m_shown.remove(id);
}

QCoro::Task<void> DesktopCallUiGateway::setHeld(QString, bool)
{
    co_return;
}

QCoro::Task<void> DesktopCallUiGateway::setMuted(QString, bool)
{
    co_return;
}

QCoro::Task<void> DesktopCallUiGateway::setConnected(QString)
{
    co_return;
}

QCoro::Task<void> DesktopCallUiGateway::setVideo(QString, bool)
{
    co_return;
}

} // namespace halvestra
