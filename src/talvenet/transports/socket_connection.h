#pragma once

#include "talvenet/transports/socket_interface.h"

#include <functional>
#include <string>

namespace talvenet {

// One connection attempt of a message socket (WebSocket or TCP). It reports through the three
// callbacks; a socket detaches them when it closes the attempt itself.
class SocketConnection
{
public:
    virtual ~SocketConnection() = default;

    std::function<void()> onOpen;
    std::function<void(const SocketData &)> onMessage;
    std::function<void(int, const std::string &)> onClose;

    virtual void send(const std::string &message) = 0;
    virtual void close() = 0;

    void detach()
    {
        onOpen = nullptr;
        onMessage = nullptr;
        onClose = nullptr;
    }
};

// The steps both message sockets share, with the log texts they write.

// True for a payload of white space only (a keep-alive), which never reaches the transport.
bool isEmptyPacket(const SocketData &data);

// Sends through the attempt's connection (if any). Throws "transport closed" once the socket was
// closed; a failure of the connection is logged and rethrown.
void sendThroughConnection(SocketConnection *connection, bool closed, const std::string &message);

// Closes an attempt after a local disconnect: nothing of it reaches the transport any more.
// `kind` names the socket in the error log ("WebSocket", "TcpSocket").
void closeDetached(SocketConnection *connection, const std::string &kind);

} // namespace talvenet
