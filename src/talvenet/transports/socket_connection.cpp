/*
 * Holds the steps the socket classes share: deleting a platform socket, filtering blank packets,
 * sending, and closing after a local disconnect.
 */
#include "talvenet/transports/socket_connection.h"

#include "talvenet/logger.h"

#include <QObject>

#include <cctype>
#include <stdexcept>
#include <string_view>

namespace talvenet {

void PlatformSocketGuard::dispose(QObject *socket) const
{
    // A count above zero means a Scope is alive, so a handler of this socket is still on the
    // stack.
    if (*m_depth > 0)
        socket->deleteLater();
    else
        delete socket;
}

bool isEmptyPacket(const SocketData &data)
{
    std::string_view text = data.payload;
    // The cast is needed because std::isspace is undefined for negative char values. An empty
    // payload counts as blank too.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    if (!text.empty())
        return false;
    logger().debug("Received and ignored empty packet");
    return true;
}

void sendThroughConnection(SocketConnection *connection, bool closed, const std::string &message)
{
    logger().debug("send()");
    if (closed)
        throw std::runtime_error("transport closed");
    try {
        // Without a connection the message is dropped and no error is raised.
        if (connection)
            connection->send(message);
    } catch (const std::exception &e) {
        logger().error(std::string("send() | error sending message: ") + e.what());
        throw;
    }
}

void closeDetached(SocketConnection *connection, const std::string &kind)
{
    if (!connection)
        return;
    // The callbacks go first, so nothing that close() triggers is reported.
    connection->detach();
    try {
        connection->close();
    } catch (const std::exception &e) {
        logger().error("close() | error closing the " + kind + ": " + e.what());
    }
}

} // namespace talvenet
