/*
 * Passes links from the native host's method channel on as the linkReceived signal. The
 * constructor first installs the call handler and then invokes "listen", because the host may hand
 * over held links right after its answer; the destructor takes the handler away again.
 */
#include "features/connect/pairing_link_source.h"

#include "channels/channel_names.h"
#include "channels/method_channel.h"
#include "features/host_channels/host_messenger.h"
#include "runtime/async/unawaited.h"

namespace halvestra {

namespace {

QCoro::Task<void> listen(MethodChannel &channel)
{
    co_await channel.invokeMethod(QStringLiteral("listen"));
}

} // namespace

PairingLinkSource::~PairingLinkSource() = default;

NativePairingLinkSource::NativePairingLinkSource(BinaryMessenger *messenger)
{
    if (!messenger)
        return;
    m_channel =
        std::make_unique<MethodChannel>(QString::fromLatin1(appLinksChannelName), *messenger);
    m_channel->setMethodCallHandler([this](const MethodCall &call, MethodReply reply) {
        // Every call is acknowledged before its content is checked; one with another method name
        // or a link that is not a string is then dropped.
        reply.success();
        const QVariant link = call.argumentMap().value(QStringLiteral("link"));
        if (call.method == u"link" && link.typeId() == QMetaType::QString)
            Q_EMIT linkReceived(link.toString());
    });
    // The host answers at once and then hands over what it held; a host without the service
    // simply never sends a link.
    unawaited(listen(*m_channel), ignoreTaskError);
}

NativePairingLinkSource::~NativePairingLinkSource()
{
    // The handler captures a raw this, so it is removed before the object goes. The channel is
    // null when there was no messenger.
    if (m_channel)
        m_channel->setMethodCallHandler({});
}

const Provider<std::shared_ptr<PairingLinkSource>> pairingLinkSourceProvider([](Ref &ref) {
    return std::make_shared<NativePairingLinkSource>(ref.read(hostMessengerProvider));
});

} // namespace halvestra
