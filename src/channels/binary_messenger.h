#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace halvestra {

// Called once with the answer: nullopt when no handler took the message, an empty array for
// "not implemented", otherwise the encoded result.
using MessageReply = std::function<void(std::optional<QByteArray>)>;
using MessageHandler = std::function<void(const QByteArray &message, MessageReply reply)>;

// One end of the byte pipe between the native host and the library, addressed by channel
// name. Messages and replies are delivered later on the main thread, never inside send().
class BinaryMessenger
{
public:
    virtual ~BinaryMessenger();
    virtual void send(const QString &channel, const QByteArray &message, MessageReply reply) = 0;
    // An empty handler removes the channel's handler.
    virtual void setMessageHandler(const QString &channel, MessageHandler handler) = 0;
};

} // namespace halvestra
