#include "features/desktop/host_messenger.h"

#include "channels/binary_messenger.h"

#include <QTimer>

namespace halvestra {

namespace {

// Answers every message "no handler" on a later turn, never inside send().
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

const Provider<BinaryMessenger *> hostMessengerProvider(
    [](Ref &) -> BinaryMessenger * {
        static NoHostMessenger none;
        return &none;
    },
    {false, "hostMessengerProvider"});

} // namespace halvestra
