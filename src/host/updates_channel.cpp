#include "host/updates_channel.h"

#include "channels/channel_names.h"

namespace halvestra {

UpdatesChannel::UpdatesChannel(BinaryMessenger &messenger, QObject *parent)
    : QObject(parent)
    , m_channel(QString::fromLatin1(updatesChannelName), messenger)
{
    m_channel.setMethodCallHandler(
        [this](const MethodCall &call, MethodReply reply) { handle(call, reply); });
}

void UpdatesChannel::handle(const MethodCall &, const MethodReply &reply)
{
    reply.notImplemented();
}

} // namespace halvestra
