/*
 * Picks the call UI for the platform, the desktop's own or the native one, and gives the helpers
 * that read an event's id and turn a remote end reason into its wire word.
 */
#include "features/phone/call_ui_gateway.h"

#include "features/desktop/desktop_call_ui_gateway.h"
#include "features/host_channels/call_ui_channel.h"
#include "features/host_channels/native_call_ui_gateway.h"
#include "platform/call_ui/native_call_ui.h"
#include "platform/permissions/runtime_permissions.h"
#include "runtime/platform_capabilities.h"

namespace halvestra {

QString callUiEventId(const CallUiEvent &event)
{
    // The generic lambda compiles only while each event type has an id member.
    return std::visit([](const auto &e) { return e.id; }, event);
}

QString toWire(RemoteEndReason reason)
{
    // Without a default label, compilers can warn about a new reason that has no case yet.
    switch (reason) {
    case RemoteEndReason::answeredElsewhere:
        break;
    }
    return QStringLiteral("answered-elsewhere");
}

CallUiGateway::CallUiGateway(QObject *parent)
    : QObject(parent)
{}

CallUiGateway::~CallUiGateway() = default;

const Provider<std::shared_ptr<CallUiGateway>> callUiGatewayProvider([](Ref &ref) {
    // Desktops return here, before the native call UI providers are watched.
    if (ref.watch(platformCapabilitiesProvider).isDesktop())
        return std::shared_ptr<CallUiGateway>(std::make_shared<DesktopCallUiGateway>());
    return std::shared_ptr<CallUiGateway>(std::make_shared<NativeCallUiGateway>(
        ref.watch(nativeCallUiProvider), ref.watch(runtimePermissionsProvider),
        ref.watch(callUiChannelProvider)));
});

} // namespace halvestra
