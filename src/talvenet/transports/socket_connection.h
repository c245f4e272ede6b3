#pragma once

#include "talvenet/transports/socket_interface.h"

#include <functional>
#include <memory>
#include <string>

class QObject;

namespace talvenet {

// Knows whether one of a platform socket's signals is being handled right now. A connection may
// be destroyed from inside such a handler (its report reached code that tears the stack down);
// the socket still emitting must then outlive the handler. Anywhere else it is deleted at once:
// a deferred deletion needs an event loop that may never run again.
class PlatformSocketGuard
{
public:
    // Held by a signal handler for as long as it runs.
    class Scope
    {
    public:
        explicit Scope(std::shared_ptr<int> depth)
            : m_depth(std::move(depth))
        {
            ++*m_depth;
        }
        ~Scope() { --*m_depth; }
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        std::shared_ptr<int> m_depth;
    };

    [[nodiscard]] Scope enter() const { return Scope(m_depth); }
    // Deletes the socket, deferred when one of its signals is being handled.
    void dispose(QObject *socket) const;

private:
    std::shared_ptr<int> m_depth = std::make_shared<int>(0);
};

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
