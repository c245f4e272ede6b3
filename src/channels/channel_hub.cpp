#include "channels/channel_hub.h"

#include <QPointer>

#include <memory>
#include <utility>

namespace halvestra {

BinaryMessenger::~BinaryMessenger() = default;

namespace {

// A sender's reply, answered once. One dropped unanswered (its hub went away with the message
// or the answer still queued) answers "no answer", as a channel nobody serves does, so the
// sender is never left waiting for ever.
class PendingReply
{
public:
    explicit PendingReply(MessageReply reply)
        : m_reply(std::move(reply))
    {}
    ~PendingReply() { answer(std::nullopt); }
    PendingReply(const PendingReply &) = delete;
    PendingReply &operator=(const PendingReply &) = delete;

    void answer(std::optional<QByteArray> result)
    {
        const MessageReply reply = std::exchange(m_reply, nullptr);
        if (reply)
            reply(std::move(result));
    }

private:
    MessageReply m_reply;
};

} // namespace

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
        auto pending = std::make_shared<PendingReply>(std::move(reply));
        QMetaObject::invokeMethod(
            m_hub,
            [hub, peer, channel, message, pending] {
                if (!hub)
                    return;
                peer->deliver(channel, message, pending);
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

    void deliver(const QString &channel, const QByteArray &message,
                 const std::shared_ptr<PendingReply> &pending)
    {
        auto handler = m_handlers.value(channel);
        if (!handler) {
            answerLater(pending, std::nullopt);
            return;
        }
        // The handler may answer at once or later, but the sender hears of it on a later turn
        // and only once.
        QPointer<ChannelHub> hub(m_hub);
        (*handler)(message, [this, hub, pending](std::optional<QByteArray> result) {
            if (hub)
                answerLater(pending, std::move(result));
        });
    }

    void answerLater(const std::shared_ptr<PendingReply> &pending, std::optional<QByteArray> result)
    {
        QMetaObject::invokeMethod(
            m_hub,
            [pending, result = std::move(result)]() mutable { pending->answer(std::move(result)); },
            Qt::QueuedConnection);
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
