#include "features/host_channels/native_channel.h"

#include "channels/channel_hub.h"
#include "channels/method_channel.h"
#include "features/host_channels/host_messenger.h"

namespace halvestra {

namespace {

// A hub of its own whose host end answers nothing; the channel goes before its hub.
struct UnansweredChannel
{
    explicit UnansweredChannel(const QString &name)
        : channel(name, hub.libraryEnd())
    {}
    ChannelHub hub;
    MethodChannel channel;
};

} // namespace

std::shared_ptr<MethodChannel> nativeChannel(Ref &ref, const char *name)
{
    const QString channelName = QString::fromLatin1(name);
    if (BinaryMessenger *messenger = ref.watch(hostMessengerProvider))
        return std::make_shared<MethodChannel>(channelName, *messenger);
    auto unanswered = std::make_shared<UnansweredChannel>(channelName);
    return std::shared_ptr<MethodChannel>(unanswered, &unanswered->channel);
}

} // namespace halvestra
