/*
 * Buffers links until the library's "listen" call and sends them directly from then on;
 * m_listening never goes back to false, so the buffer serves the start alone.
 */
#include "host/app_links_channel.h"

#include "channels/channel_names.h"

#include <utility>

namespace halvestra {

AppLinksChannel::AppLinksChannel(BinaryMessenger &messenger, QObject *parent)
    : QObject(parent)
    , m_channel(QString::fromLatin1(appLinksChannelName), messenger)
{
    m_channel.setMethodCallHandler(
        [this](const MethodCall &call, MethodReply reply) { handle(call, reply); });
}

void AppLinksChannel::deliver(const QString &link)
{
    if (m_listening) {
        send(link);
        return;
    }
    // With 16 links held the oldest goes, so a 17th leaves links 2 to 17.
    if (m_held.size() == maxHeldLinks)
        m_held.removeFirst();
    m_held << link;
}

void AppLinksChannel::handle(const MethodCall &call, const MethodReply &reply)
{
    if (call.method != u"listen") {
        reply.notImplemented();
        return;
    }
    reply.success();
    // Set before the drain, and the exchange empties m_held first, so a link delivered during the
    // loop is sent at once and cannot change the list being walked.
    m_listening = true;
    for (const QString &link : std::exchange(m_held, {}))
        send(link);
}

void AppLinksChannel::send(const QString &link)
{
    m_channel.invokeMethodWithoutReply(QStringLiteral("link"),
                                       QVariantMap{{QStringLiteral("link"), link}});
}

} // namespace halvestra
