#include "features/desktop/desktop_system.h"

#include "channels/channel_names.h"
#include "channels/method_channel.h"
#include "features/desktop/host_messenger.h"

namespace halvestra {

namespace {

const QString launchAtLoginMethod = QStringLiteral("launchAtLogin");
const QString setLaunchAtLoginMethod = QStringLiteral("setLaunchAtLogin");

// As the channel itself fails when nothing serves it.
[[noreturn]] void noHost(const QString &method)
{
    throw MissingPluginException(QString::fromLatin1(desktopChannelName), method, true);
}

} // namespace

DesktopSystem::~DesktopSystem() = default;

MacDesktopSystem::MacDesktopSystem(BinaryMessenger *messenger)
{
    if (messenger)
        m_channel =
            std::make_unique<MethodChannel>(QString::fromLatin1(desktopChannelName), *messenger);
}

MacDesktopSystem::~MacDesktopSystem() = default;

QCoro::Task<std::optional<bool>> MacDesktopSystem::launchAtLogin()
{
    if (!m_channel)
        noHost(launchAtLoginMethod);
    const QVariant reply = co_await m_channel->invokeMethod(launchAtLoginMethod);
    if (reply.typeId() != QMetaType::Bool)
        co_return std::nullopt;
    co_return reply.toBool();
}

QCoro::Task<bool> MacDesktopSystem::setLaunchAtLogin(bool enabled)
{
    if (!m_channel)
        noHost(setLaunchAtLoginMethod);
    QVariantMap arguments;
    arguments.insert(QStringLiteral("enabled"), enabled);
    const QVariant reply = co_await m_channel->invokeMethod(setLaunchAtLoginMethod, arguments);
    co_return reply.typeId() == QMetaType::Bool &&reply.toBool();
}

const Provider<std::shared_ptr<DesktopSystem>> desktopSystemProvider([](Ref &ref) {
    return std::make_shared<MacDesktopSystem>(ref.read(hostMessengerProvider));
});

} // namespace halvestra
