#include "host/desktop_channel.h"

#include "channels/channel_names.h"

namespace halvestra {

DesktopChannel::DesktopChannel(BinaryMessenger &messenger, QObject *parent)
    : QObject(parent)
    , m_channel(QString::fromLatin1(desktopChannelName), messenger)
{
    m_channel.setMethodCallHandler(
        [this](const MethodCall &call, MethodReply reply) { handle(call, reply); });
}

void DesktopChannel::handle(const MethodCall &, const MethodReply &reply)
{
    reply.notImplemented();
}

} // namespace halvestra
