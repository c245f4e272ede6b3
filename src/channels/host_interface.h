#pragma once

// The one meeting point of the native host and libApp.so: plain structs and function pointers,
// so neither side depends on the other's copy of a C++ class (each links its own channels
// library, and Qt signals or casts across two copies of one class do not match).

#include "channels/binary_messenger.h"

#include <cstddef>

class QWidget;

extern "C" {

// Answers one message: data == nullptr means no handler took it; size 0 means not implemented.
typedef void (*HvReplyFunction)(void *replyContext, const unsigned char *data, std::size_t size);
// Handles one message; must call reply exactly once (now or later) with replyContext.
typedef void (*HvHandlerFunction)(void *handlerContext, const unsigned char *data, std::size_t size,
                                  HvReplyFunction reply, void *replyContext);

struct HvMessenger
{
    void *context;
    void (*send)(void *context, const char *channel, const unsigned char *data, std::size_t size,
                 HvReplyFunction reply, void *replyContext);
    // A null handler removes the channel's handler.
    void (*setHandler)(void *context, const char *channel, HvHandlerFunction handler,
                       void *handlerContext);
};

struct HvHost
{
    int abiVersion;
    HvMessenger messenger;
    QWidget *mainWindow;
    int argc;
    char **argv;
};

// Exported by libApp.so.
typedef int (*HvAppMain)(const HvHost *host);
}

namespace halvestra {

inline constexpr int hostAbiVersion = 1;
inline constexpr auto appEntryPointName = "halvestra_app_main";

// The host side: the library's end of a messenger as plain function pointers. The messenger
// must outlive every use of the result.
HvMessenger exportMessenger(BinaryMessenger &messenger);

// The library side: a BinaryMessenger over the host's function pointers.
class HostMessengerClient final : public BinaryMessenger
{
public:
    explicit HostMessengerClient(HvMessenger messenger);
    ~HostMessengerClient() override;

    void send(const QString &channel, const QByteArray &message, MessageReply reply) override;
    void setMessageHandler(const QString &channel, MessageHandler handler) override;

private:
    struct Handlers;
    HvMessenger m_messenger;
    Handlers *m_handlers;
};

} // namespace halvestra
