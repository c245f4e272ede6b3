#pragma once

#include "platform/call_ui/call_ui_gateway.h"

#include <memory>

namespace halvestra {

class MethodChannel;
class NativeCallUi;
class RuntimePermissions;
struct NativeCallParams;
struct NativeCallUiEvent;

// The phone layouts' gateway: the phone's own call UI shows and controls the calls, the runtime
// permission service guards the microphone, and "io.tamor.halvestra/call_ui" carries what the
// call UI cannot say ("endRemotely", "setVideo").
class NativeCallUiGateway final : public CallUiGateway
{
    Q_OBJECT
public:
    NativeCallUiGateway(std::shared_ptr<NativeCallUi> callUi,
                        std::shared_ptr<RuntimePermissions> permissions,
                        std::shared_ptr<MethodChannel> channel, QObject *parent = nullptr);
    ~NativeCallUiGateway() override;

    // True only when the microphone permission is granted.
    QCoro::Task<bool> requestMicrophone() override;
    QCoro::Task<void> startOutgoing(QString id, QString name, QString number) override;
    QCoro::Task<void> showIncoming(QString id, QString name,
                                   std::optional<QString> number) override;
    // Reported here as CallUiAccepted; nothing goes to the native side.
    QCoro::Task<void> answer(QString id) override;
    QCoro::Task<void> end(QString id) override;
    // The channel's boolean (false when it answers nothing); channel errors reach the caller.
    QCoro::Task<bool> endRemotely(QString id, RemoteEndReason reason) override;
    QCoro::Task<void> setHeld(QString id, bool held) override;
    QCoro::Task<void> setMuted(QString id, bool muted) override;
    QCoro::Task<void> setConnected(QString id) override;
    // A missing native handler and a platform error are ignored.
    QCoro::Task<void> setVideo(QString id, bool video) override;

private:
    std::shared_ptr<NativeCallUi> m_callUi;
    std::shared_ptr<RuntimePermissions> m_permissions;
    std::shared_ptr<MethodChannel> m_channel;
};

// The call's description for the native call UI: the number as handle when given, else the
// name; audio, ringing for two minutes, with the app's fixed iOS and Android settings.
NativeCallParams nativeCallParams(const QString &id, const QString &name,
                                  const std::optional<QString> &number);

// The call-UI event a native event stands for; none for the kinds the controller does not act
// on (and for answers without a call description).
std::optional<CallUiEvent> callUiEventOf(const NativeCallUiEvent &event);

// One gateway for the run: the phone's native call UI on iOS and Android, the desktop's
// recording gateway on macOS and Windows.
extern const Provider<std::shared_ptr<CallUiGateway>> callUiGatewayProvider;

} // namespace halvestra
