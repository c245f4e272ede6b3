#include "channels/channel_hub.h"

#include <QPointer>

#include <memory>

namespace halvestra {

BinaryMessenger::~BinaryMessenger() = default;

class ChannelHub::End final : public BinaryMessenger
{
public:
    End(ChannelHub *hub)
        : m_hub(hub)
    {}

    void send(const QString &channel, const QByteArray &message, MessageReply reply) override
    {
        QPointer<ChannelHub> hub(m_hub);
        End *peer = m_peer;
        QMetaObject::invokeMethod(
            m_hub,
            [hub, peer, channel, message, reply] {
                if (!hub)
                    return;
                peer->deliver(channel, message, reply);
            },
            Qt::QueuedConnection);
    }

    void setMessageHandler(const QString &channel, MessageHandler handler) override
    {
        if (handler)
            m_handlers.insert(channel, std::make_shared<MessageHandler>(std::move(handler)));
        else
            m_handlers.remove(channel);
    }

    void deliver(const QString &channel, const QByteArray &message, const MessageReply &reply)
    {
        auto handler = m_handlers.value(channel);
        if (!handler) {
            answerLater(reply, std::nullopt);
            return;
        }
        // The handler may answer at once or later, but the sender hears of it on a later turn
        // and only once.
        auto answered = std::make_shared<bool>(false);
        QPointer<ChannelHub> hub(m_hub);
        (*handler)(message, [this, hub, answered, reply](std::optional<QByteArray> result) {
            if (*answered || !hub)
                return;
            *answered = true;
            answerLater(reply, std::move(result));
        });
    }

    void answerLater(const MessageReply &reply, std::optional<QByteArray> result)
    {
        if (!reply)
            return;
        QMetaObject::invokeMethod(
            m_hub, [reply, result = std::move(result)] { reply(result); }, Qt::QueuedConnection);
    }

    ChannelHub *m_hub;
    End *m_peer = nullptr;
    QHash<QString, std::shared_ptr<MessageHandler>> m_handlers;
};

ChannelHub::ChannelHub(QObject *parent)
    : QObject(parent)
    , m_host(std::make_unique<End>(this))
    , m_library(std::make_unique<End>(this))
{
    m_host->m_peer = m_library.get();
    m_library->m_peer = m_host.get();
}

ChannelHub::~ChannelHub() = default;

BinaryMessenger &ChannelHub::hostEnd()
{
    return *m_host;
}

BinaryMessenger &ChannelHub::libraryEnd()
{
    return *m_library;
}

} // namespace halvestra
