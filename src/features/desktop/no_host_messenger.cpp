/*
 * Answers each send that carries a reply callback with no value from a zero-delay timer, and drops
 * message handlers, since nothing here ever delivers a message to one.
 */
#include "features/desktop/no_host_messenger.h"

#include "channels/binary_messenger.h"

#include <QTimer>

namespace halvestra {

namespace {

class NoHostMessenger final : public BinaryMessenger
{
public:
    void send(const QString &, const QByteArray &, MessageReply reply) override
    {
        if (reply)
            QTimer::singleShot(0, [reply = std::move(reply)] { reply(std::nullopt); });
    }
    void setMessageHandler(const QString &, MessageHandler) override {}
};

} // namespace

// One instance serves the whole process, made on first use.
BinaryMessenger &noHostMessenger()
{
    static NoHostMessenger messenger;
    return messenger;
}

} // namespace halvestra
