#include "features/phone/call_ui_channel.h"

#include "channels/channel_hub.h"
#include "channels/channel_names.h"
#include "channels/method_channel.h"
#include "features/desktop/host_messenger.h"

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

const Provider<std::shared_ptr<MethodChannel>> callUiChannelProvider([](Ref &ref) {
    const QString name = QString::fromLatin1(callUiChannelName);
    if (BinaryMessenger *messenger = ref.watch(hostMessengerProvider))
        return std::make_shared<MethodChannel>(name, *messenger);
    auto unanswered = std::make_shared<UnansweredChannel>(name);
    return std::shared_ptr<MethodChannel>(unanswered, &unanswered->channel);
});

} // namespace halvestra
