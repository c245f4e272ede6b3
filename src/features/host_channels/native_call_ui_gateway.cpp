/*
 * Translates between the app's call-UI interface and the phone's native call UI. Most commands go
 * out through NativeCallUi, with nativeCallParams describing the call; remote endings and video go
 * over the method channel. Native events come back through one connection made in the constructor,
 * pass through callUiEventOf and are emitted again as callUiEvent. The provider at the end chooses
 * between this gateway and the desktop one by platform.
 */
#include "features/host_channels/native_call_ui_gateway.h"

#include "channels/method_channel.h"
#include "features/host_channels/call_ui_channel.h"
#include "platform/call_ui/desktop_call_ui_gateway.h"
#include "platform/call_ui/native_call_ui.h"
#include "platform/permissions/runtime_permissions.h"
#include "runtime/platform_capabilities.h"

#include <QVariantMap>

namespace halvestra {

NativeCallUiGateway::NativeCallUiGateway(std::shared_ptr<NativeCallUi> callUi,
                                         std::shared_ptr<RuntimePermissions> permissions,
                                         std::shared_ptr<MethodChannel> channel, QObject *parent)
    : CallUiGateway(parent)
    , m_callUi(std::move(callUi))
    , m_permissions(std::move(permissions))
    , m_channel(std::move(channel))
{
    // The gateway is the connection's context object, so the connection ends with it and the
    // lambda cannot run on a destroyed gateway. Events that map to nothing stop here.
    connect(m_callUi.get(), &NativeCallUi::eventReceived, this,
            [this](const NativeCallUiEvent &native) {
                if (const auto event = callUiEventOf(native))
                    Q_EMIT callUiEvent(*event);
            });
}

NativeCallUiGateway::~NativeCallUiGateway() = default;

QCoro::Task<bool> NativeCallUiGateway::requestMicrophone()
{
    // The copy lives in the coroutine frame and keeps the service alive across the await, even if
    // the gateway is destroyed meanwhile. The other awaiting methods copy their pointer for the
    // same reason.
    const auto permissions = m_permissions;
    const PermissionStatus status = co_await permissions->request(RuntimePermission::microphone);
    co_return status == PermissionStatus::granted;
}

QCoro::Task<void> NativeCallUiGateway::startOutgoing(QString id, QString name, QString number)
{
    const auto callUi = m_callUi;
    co_await callUi->startCall(nativeCallParams(id, name, number));
}

QCoro::Task<void> NativeCallUiGateway::showIncoming(QString id, QString name,
                                                    std::optional<QString> number)
{
    const auto callUi = m_callUi;
    co_await callUi->showIncoming(nativeCallParams(id, name, number));
}

QCoro::Task<void> NativeCallUiGateway::answer(QString id)
{
    // A QCoro task starts running at once, so listeners on this thread get the event before
    // answer() returns to its caller.
    Q_EMIT callUiEvent(CallUiAccepted{id});
    co_return;
}

QCoro::Task<void> NativeCallUiGateway::end(QString id)
{
    const auto callUi = m_callUi;
    co_await callUi->endCall(id);
}

QCoro::Task<bool> NativeCallUiGateway::endRemotely(QString id, RemoteEndReason reason)
{
    const auto channel = m_channel;
    QVariantMap arguments;
    arguments.insert(QStringLiteral("id"), id);
    arguments.insert(QStringLiteral("reason"), toWire(reason));
    auto call = channel->invokeMethod(QStringLiteral("endRemotely"), arguments);
    const QVariant handled = co_await std::move(call);
    // The type check keeps toBool() from converting other replies: the number 1 would otherwise
    // count as true. An empty reply gives false.
    co_return handled.typeId() == QMetaType::Bool &&handled.toBool();
}

QCoro::Task<void> NativeCallUiGateway::setHeld(QString id, bool held)
{
    const auto callUi = m_callUi;
    co_await callUi->setHeld(id, held);
}

QCoro::Task<void> NativeCallUiGateway::setMuted(QString id, bool muted)
{
    const auto callUi = m_callUi;
    co_await callUi->setMuted(id, muted);
}

QCoro::Task<void> NativeCallUiGateway::setConnected(QString id)
{
    const auto callUi = m_callUi;
    co_await callUi->setConnected(id);
}

QCoro::Task<void> NativeCallUiGateway::setVideo(QString id, bool video)
{
    const auto channel = m_channel;
    QVariantMap arguments;
    arguments.insert(QStringLiteral("id"), id);
    arguments.insert(QStringLiteral("video"), video);
    auto call = channel->invokeMethod(QStringLiteral("setVideo"), arguments);
    // Only these two exception types are swallowed while awaiting; any other still reaches whoever
    // awaits the task.
    try {
        co_await std::move(call);
    } catch (const MissingPluginException &) {
    } catch (const PlatformException &) {
    }
}

NativeCallParams nativeCallParams(const QString &id, const QString &name,
                                  const std::optional<QString> &number)
{
    const QString ringtone = QStringLiteral("system_ringtone_default");
    NativeCallParams params;
    params.id = id;
    params.callerName = name;
    params.appName = QStringLiteral("Halvestra");
    // The name steps in only when the number is absent, not when it is empty. With no number and
    // the name "Reception" the handle is "Reception"; startOutgoing passes a number each time, so
    // there the number is the handle even if empty.
    params.handle = number.value_or(name);
    params.type = NativeCallParams::CallType::audio;
    params.ringDurationMs = 120000;
    params.accepted = false;
    params.android = {.customNotification = false, .showLogo = false, .ringtonePath = ringtone};
    params.ios = {.iconName = QStringLiteral("CallKitLogo"),
                  .handleType = QStringLiteral("generic"),
                  .supportsVideo = false,
                  .maximumCallGroups = 2,
                  .maximumCallsPerCallGroup = 1,
                  .supportsDtmf = true,
                  .supportsHolding = true,
                  .supportsGrouping = false,
                  .supportsUngrouping = false,
                  .includesCallsInRecents = false,
                  .ringtonePath = ringtone,
                  .audioSessionMode = QStringLiteral("voiceChat"),
                  .audioSessionActive = true};
    return params;
}

std::optional<CallUiEvent> callUiEventOf(const NativeCallUiEvent &event)
{
    // Answers, declines and endings name the call by its description.
    const bool described = event.call.has_value();
    // There is no default case, so a compiler can warn when a new event kind is added without a
    // decision here.
    switch (event.kind) {
    case NativeCallUiEventKind::accept:
        // The id is read from event.call only when it is present; otherwise the event falls
        // through to the empty result.
        if (described)
            return CallUiAccepted{event.call->id};
        break;
    case NativeCallUiEventKind::decline:
        if (described)
            return CallUiDeclined{event.call->id};
        break;
    case NativeCallUiEventKind::ended:
        if (described)
            return CallUiEnded{event.call->id};
        break;
    // A ring that runs out is reported as a decline. From here on the id comes from the event
    // itself, so no call description is needed.
    case NativeCallUiEventKind::timeout:
        return CallUiDeclined{event.id};
    case NativeCallUiEventKind::toggleMute:
        return CallUiMuted{event.id, event.muted};
    case NativeCallUiEventKind::toggleHold:
        return CallUiHeld{event.id, event.held};
    case NativeCallUiEventKind::toggleDtmf:
        return CallUiDtmf{event.id, event.digits};
    case NativeCallUiEventKind::incoming:
    case NativeCallUiEventKind::start:
    case NativeCallUiEventKind::connected:
    case NativeCallUiEventKind::callback:
    case NativeCallUiEventKind::toggleGroup:
    case NativeCallUiEventKind::toggleAudioSession:
    case NativeCallUiEventKind::custom:
        break;
    }
    return std::nullopt;
}

const Provider<std::shared_ptr<CallUiGateway>> callUiGatewayProvider([](Ref &ref) {
    // The desktop branch returns first, so the native call UI, permission and channel providers
    // are not watched there. Both branches convert to the base pointer because the lambda's return
    // type is deduced and must agree.
    if (ref.watch(platformCapabilitiesProvider).isDesktop())
        return std::shared_ptr<CallUiGateway>(std::make_shared<DesktopCallUiGateway>());
    return std::shared_ptr<CallUiGateway>(std::make_shared<NativeCallUiGateway>(
        ref.watch(nativeCallUiProvider), ref.watch(runtimePermissionsProvider),
        ref.watch(callUiChannelProvider)));
});

} // namespace halvestra
