/*
 * Carries messages and answers between a BinaryMessenger and a table of plain C functions, in both
 * directions. exportMessenger wraps a messenger in function pointers, and HostMessengerClient
 * turns such pointers back into a BinaryMessenger. Callbacks cross as a static trampoline plus a
 * void pointer: a reply is a heap box used up by one answer, while a handler stays owned by the
 * client and the host only borrows its address. For that reason the client clears a handler at the
 * host before freeing it.
 */
#include "channels/host_interface.h"

#include <QHash>

#include <memory>

namespace halvestra {

namespace {

// A non-null address to send with size 0, because a null pointer already means that no handler
// took the message.
const unsigned char emptyReply[1] = {0};

void answer(HvReplyFunction reply, void *context, const std::optional<QByteArray> &result)
{
    if (!result)
        reply(context, nullptr, 0);
    else if (result->isEmpty())
        reply(context, emptyReply, 0);
    else
        reply(context, reinterpret_cast<const unsigned char *>(result->constData()),
              std::size_t(result->size()));
}

// The inverse of answer(): null becomes nullopt, and non-null with size 0 becomes an empty array,
// so the two cases stay apart after the crossing.
std::optional<QByteArray> received(const unsigned char *data, std::size_t size)
{
    if (!data)
        return std::nullopt;
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// A MessageReply kept on the heap while its answer crosses the boundary; freed on use.
void replyTrampoline(void *context, const unsigned char *data, std::size_t size)
{
    // Takes the box over, so it is freed on every way out; a box must therefore be answered
    // exactly once.
    std::unique_ptr<MessageReply> reply(static_cast<MessageReply *>(context));
    if (*reply)
        (*reply)(received(data, size));
}

void handlerTrampoline(void *context, const unsigned char *data, std::size_t size,
                       HvReplyFunction reply, void *replyContext)
{
    const auto &handler = *static_cast<MessageHandler *>(context);
    handler(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)),
            [reply, replyContext](std::optional<QByteArray> result) {
                answer(reply, replyContext, result);
            });
}

// Host side.
void exportedSend(void *context, const char *channel, const unsigned char *data, std::size_t size,
                  HvReplyFunction reply, void *replyContext)
{
    static_cast<BinaryMessenger *>(context)->send(
        QString::fromUtf8(channel),
        QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)),
        [reply, replyContext](std::optional<QByteArray> result) {
            // A caller that does not want the answer may pass a null reply function.
            if (reply)
                answer(reply, replyContext, result);
        });
}

void exportedSetHandler(void *context, const char *channel, HvHandlerFunction handler,
                        void *handlerContext)
{
    auto *messenger = static_cast<BinaryMessenger *>(context);
    if (!handler) {
        messenger->setMessageHandler(QString::fromUtf8(channel), nullptr);
        return;
    }
    messenger->setMessageHandler(
        QString::fromUtf8(channel),
        [handler, handlerContext](const QByteArray &message, MessageReply reply) {
            auto *box = new MessageReply(std::move(reply));
            handler(handlerContext, reinterpret_cast<const unsigned char *>(message.constData()),
                    std::size_t(message.size()), &replyTrampoline, box);
        });
}

} // namespace

HvMessenger exportMessenger(BinaryMessenger &messenger)
{
    return HvMessenger{&messenger, &exportedSend, &exportedSetHandler};
}

struct HostMessengerClient::Handlers
{
    // The host holds the address of each stored handler. The shared_ptr keeps that address fixed
    // while the hash grows and moves its entries.
    QHash<QString, std::shared_ptr<MessageHandler>> byChannel;
};

HostMessengerClient::HostMessengerClient(HvMessenger messenger)
    : m_messenger(messenger)
    , m_handlers(new Handlers)
{}

HostMessengerClient::~HostMessengerClient()
{
    for (auto it = m_handlers->byChannel.cbegin(); it != m_handlers->byChannel.cend(); ++it)
        m_messenger.setHandler(m_messenger.context, it.key().toUtf8().constData(), nullptr,
                               nullptr);
    delete m_handlers;
}

void HostMessengerClient::send(const QString &channel, const QByteArray &message,
                               MessageReply reply)
{
    // Boxed even when the reply is empty; replyTrampoline tests for that.
    auto *box = new MessageReply(std::move(reply));
    m_messenger.send(m_messenger.context, channel.toUtf8().constData(),
                     reinterpret_cast<const unsigned char *>(message.constData()),
                     std::size_t(message.size()), &replyTrampoline, box);
}

void HostMessengerClient::setMessageHandler(const QString &channel, MessageHandler handler)
{
    const QByteArray name = channel.toUtf8();
    if (!handler) {
        m_messenger.setHandler(m_messenger.context, name.constData(), nullptr, nullptr);
        m_handlers->byChannel.remove(channel);
        return;
    }
    auto stored = std::make_shared<MessageHandler>(std::move(handler));
    m_messenger.setHandler(m_messenger.context, name.constData(), &handlerTrampoline, stored.get());
    // Replacing the entry frees the previous handler only after the host forgot it.
    m_handlers->byChannel.insert(channel, stored);
}

} // namespace halvestra
