/*
 * Drives an updater in the native host over the updates channel. Outgoing operations each send one
 * method call and finish when the host has replied; progress and results come back separately as
 * host calls, which are parsed and emitted as events.
 */
#include "features/desktop/mac_desktop_updater.h"

#include "channels/channel_names.h"
#include "runtime/format_exception.h"

namespace halvestra {

MacDesktopUpdater::MacDesktopUpdater(BinaryMessenger &messenger, QObject *parent)
    : DesktopUpdater(parent)
    , m_channel(QString::fromLatin1(updatesChannelName), messenger)
{
    m_channel.setMethodCallHandler(
        [this](const MethodCall &call, MethodReply reply) { handleHostCall(call, reply); });
}

MacDesktopUpdater::~MacDesktopUpdater()
{
    // The handler captures this, so it is removed before the object goes away; a later host call
    // would otherwise reach a destroyed updater.
    m_channel.setMethodCallHandler({});
}

void MacDesktopUpdater::handleHostCall(const MethodCall &call, const MethodReply &reply)
{
    std::optional<DesktopUpdateEvent> event;
    try {
        event = parseDesktopUpdateEvent(call.method, call.arguments);
    } catch (const FormatException &error) {
        // Parsing comes before any reply so that malformed arguments can be answered with an error
        // instead of success.
        reply.error(QStringLiteral("bad-arguments"), error.message());
        return;
    }
    // An unknown method is also answered with success; it just emits no event.
    reply.success();
    if (event)
        Q_EMIT updateEvent(*event);
}

QCoro::Task<void> MacDesktopUpdater::call(QString method, QVariant arguments)
{
    auto sent = m_channel.invokeMethod(std::move(method), std::move(arguments));
    co_await std::move(sent);
}

QCoro::Task<void> MacDesktopUpdater::start(QString feedUrl)
{
    return call(QStringLiteral("start"), QVariantMap{{QStringLiteral("feedUrl"), feedUrl}});
}

QCoro::Task<void> MacDesktopUpdater::check(bool userInitiated)
{
    return call(QStringLiteral("check"),
                QVariantMap{{QStringLiteral("userInitiated"), userInitiated}});
}

QCoro::Task<void> MacDesktopUpdater::download()
{
    return call(QStringLiteral("download"));
}

QCoro::Task<void> MacDesktopUpdater::cancel()
{
    return call(QStringLiteral("cancel"));
}

QCoro::Task<void> MacDesktopUpdater::installAndRelaunch()
{
    // The name on the channel is "relaunch", not the method's own name.
    return call(QStringLiteral("relaunch"));
}

} // namespace halvestra
