#include "features/desktop/desktop_system.h"

#include "channels/binary_messenger.h"
#include "features/desktop/mac_desktop_system.h"
#include "features/host_channels/host_messenger.h"
#include "runtime/platform_capabilities.h"

#include <QTimer>

namespace halvestra {

namespace {

// Without a native host every message is answered "no handler" on a later turn, never inside
// send(), so each call fails as a missing service would.
class NoHostMessenger final : public BinaryMessenger
{
public:
    void send(const QString &, const QByteArray &, MessageReply reply) override
    {
        if (reply)
            QTimer::singleShot(0, [reply = std::move(reply)] { reply(std::nullopt); });
    }
    void setMessageHandler(const QString &, MessageHandler) override {}
};

} // namespace

DesktopSystem::~DesktopSystem() = default;

const Provider<std::shared_ptr<DesktopSystem>> desktopSystemProvider(
    [](Ref &ref) -> std::shared_ptr<DesktopSystem> {
        // Watched so the choice follows the capabilities should they ever be replaced.
        ref.watch(platformCapabilitiesProvider);
        static NoHostMessenger noHost;
        BinaryMessenger *messenger = ref.watch(hostMessengerProvider);
        return std::make_shared<MacDesktopSystem>(messenger ? *messenger : noHost);
    },
    {false, "desktopSystemProvider"});

} // namespace halvestra
