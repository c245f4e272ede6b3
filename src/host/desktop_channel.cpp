#include "host/desktop_channel.h"

#include "channels/channel_names.h"

#include <QCoreApplication>

namespace halvestra {

DesktopChannel::DesktopChannel(BinaryMessenger &messenger, QObject *parent,
                               AutostartEntry autostart)
    : QObject(parent)
    , m_channel(QString::fromLatin1(desktopChannelName), messenger)
    , m_autostart(std::move(autostart))
{
    m_channel.setMethodCallHandler(
        [this](const MethodCall &call, MethodReply reply) { handle(call, reply); });
}

void DesktopChannel::handle(const MethodCall &call, const MethodReply &reply)
{
    if (call.method == u"launchAtLogin") {
        reply.success(m_autostart.isRegistered());
    } else if (call.method == u"setLaunchAtLogin") {
        // Anything but the boolean true unregisters.
        const QVariant enabled = call.argumentMap().value(QStringLiteral("enabled"));
        const bool on = enabled.typeId() == QMetaType::Bool && enabled.toBool();
        reply.success(m_autostart.setRegistered(on, QCoreApplication::applicationFilePath()));
    } else {
        reply.notImplemented();
    }
}

} // namespace halvestra
