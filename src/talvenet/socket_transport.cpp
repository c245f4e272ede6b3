/*
 * Keeps one connection to a SIP server going over a pool of sockets. connect() hangs the handlers
 * on the chosen socket, whose events then drive m_status and are passed on to the listener. A loss
 * marks the socket as failed and arms a timer that chooses a socket again and reconnects after a
 * growing random wait. m_closeRequested tells a wanted close from a loss and stops that cycle
 * until the next connect(). Listener calls are synchronous and may disconnect or destroy the
 * transport, so code that continues after one checks m_alive and m_closeRequested first.
 */
#include "talvenet/socket_transport.h"

#include "talvenet/exceptions.h"
#include "talvenet/logger.h"
#include "talvenet/random_source.h"
#include "talvenet/transports/socket_interface.h"

#include <algorithm>
#include <cmath>

namespace talvenet {

std::string toString(TransportStatus status)
{
    switch (status) {
    case TransportStatus::connecting:
        return "TransportStatus.connecting";
    case TransportStatus::connected:
        return "TransportStatus.connected";
    case TransportStatus::disconnected:
        return "TransportStatus.disconnected";
    }
    return {};
}

std::string toString(SocketStatus status)
{
    return status == SocketStatus::ready ? "SocketStatus.ready" : "SocketStatus.error";
}

SocketTransport::SocketTransport(std::vector<std::unique_ptr<TalvenetSocketInterface>> sockets,
                                 RecoveryOptions recovery)
    : m_recovery(recovery)
{
    logger().debug("Socket Transport new()");
    if (sockets.empty())
        throw TypeError("invalid argument: Must recieve atleast 1 web socket");
    for (auto &socket : sockets)
        m_sockets.push_back({std::move(socket), 0, SocketStatus::ready});
    chooseSocket();
}

SocketTransport::~SocketTransport()
{
    // The sockets die with the transport; make sure none of them calls back into it meanwhile.
    for (auto &info : m_sockets) {
        info.socket->onconnect = nullptr;
        info.socket->ondisconnect = nullptr;
        info.socket->ondata = nullptr;
    }
}

std::string SocketTransport::via_transport() const
{
    return m_socket->via_transport();
}

void SocketTransport::connect()
{
    logger().debug("Transport connect()");
    if (m_status == TransportStatus::connected) {
        logger().debug("Transport is already connected");
        return;
    }
    if (m_status == TransportStatus::connecting) {
        logger().debug("Transport is connecting");
        return;
    }
    // Cleared before the listener is called, so that a disconnect() made from
    // onTransportConnecting() sets it again and is seen by the check below.
    m_closeRequested = false;
    m_status = TransportStatus::connecting;
    std::weak_ptr<char> alive = m_alive;
    if (m_listener)
        m_listener->onTransportConnecting(m_socket, m_attempts);
    // The token is tested first, because m_closeRequested no longer exists if the listener has
    // destroyed the transport.
    if (alive.expired() || m_closeRequested)
        return;
    m_socket->onconnect = [this] { onSocketConnect(); };
    m_socket->ondisconnect = [this](TalvenetSocketInterface *socket, bool, int code,
                                    const std::string &reason) {
        onSocketDisconnect(socket, code, reason);
    };
    m_socket->ondata = [this](const SocketData &data) { onSocketData(data); };
    m_socket->connect();
}

void SocketTransport::disconnect()
{
    logger().debug("Transport close()");
    // Stays set until the next connect(); the recovery timer and onSocketDisconnect() both look at
    // it, so no reconnection follows a local close.
    m_closeRequested = true;
    m_attempts = 0;
    m_status = TransportStatus::disconnected;
    clearTimeout(m_recoveryTimer);
    // The socket's own close report must not be heard: this close is reported below.
    m_socket->onconnect = [] {};
    m_socket->ondisconnect = [](TalvenetSocketInterface *, bool, int, const std::string &) {};
    m_socket->ondata = [](const SocketData &) {};
    m_socket->disconnect();
    if (m_listener)
        m_listener->onTransportDisconnect(m_socket, ErrorCause{0, "disconnect", "close by local"});
}

bool SocketTransport::send(const std::string &message)
{
    logger().debug("Socket Transport send()");
    if (m_status != TransportStatus::connected) {
        logger().error("unable to send message, transport is not connected. Current state is " +
                       toString(m_status));
        return false;
    }
    m_socket->send(message);
    return true;
}

void SocketTransport::onSocketConnect()
{
    // The next loss starts again from attempt 1 and its short wait.
    m_attempts = 0;
    m_status = TransportStatus::connected;
    clearTimeout(m_recoveryTimer);
    if (m_listener)
        m_listener->onTransportConnect(this);
}

void SocketTransport::onSocketDisconnect(TalvenetSocketInterface *socket, int code,
                                         const std::string &reason)
{
    m_status = TransportStatus::disconnected;
    std::weak_ptr<char> alive = m_alive;
    if (m_listener)
        m_listener->onTransportDisconnect(socket, ErrorCause{code, "error", reason});
    if (alive.expired() || m_closeRequested)
        return;
    // chooseSocket() passes over the sockets marked here while another is ready. A lone socket is
    // marked too, but is made ready again there and simply retried.
    for (auto &info : m_sockets)
        if (info.socket.get() == socket)
            info.status = SocketStatus::error;
    reconnect();
}

void SocketTransport::onSocketData(const SocketData &data)
{
    // Only a text frame of exactly CRLF counts as keep-alive; the same two bytes in a binary frame
    // go on to the listener.
    if (!data.binary && data.payload == "\r\n") {
        logger().debug("received message with CRLF Keep Alive response");
        return;
    }
    const bool logged = logger().isEnabled(LogLevel::debug);
    if (!data.binary) {
        if (logged)
            logger().debug("received text message:\n\n" + data.payload + "\n");
        if (m_listener)
            m_listener->onTransportData(this, data.payload);
        return;
    }
    // One character per byte value (Latin-1), written as UTF-8.
    std::string text;
    text.reserve(data.payload.size());
    // Byte 0xE9, for example, has top bits 3 and low bits 0x29 and becomes 0xC3 0xA9; ASCII bytes
    // stay as they are.
    for (unsigned char byte : data.payload) {
        if (byte < 0x80) {
            text += char(byte);
        } else {
            text += char(0xC0 | (byte >> 6));
            text += char(0x80 | (byte & 0x3F));
        }
    }
    if (logged)
        logger().debug("received binary message:\n\n" + text + "\n");
    if (m_listener)
        m_listener->onTransportData(this, text);
}

// Takes floor(r * 2^attempt + 1) seconds and holds it within the bounds. With the default bounds
// of 2 and 30, attempt 3 and r = 0.9 give floor(8.2) = 8, while attempt 6 and r = 0.9 give 58, cut
// to 30. The random factor spreads out clients that lost the same server together.
std::chrono::seconds SocketTransport::backoff(int attempt, double r, const RecoveryOptions &options)
{
    // In double and clamped before converting: 2^n overflows any integer after a long outage.
    const double raw = std::floor(r * std::pow(2.0, std::min(attempt, 1000)) + 1);
    if (raw < double(options.min_interval.count()))
        return options.min_interval;
    if (raw > double(options.max_interval.count()))
        return options.max_interval;
    return std::chrono::seconds(std::int64_t(raw));
}

void SocketTransport::reconnect()
{
    if (m_attempts < std::numeric_limits<int>::max())
        ++m_attempts;
    const std::chrono::seconds wait = backoff(m_attempts, randomDouble(), m_recovery);
    logger().debug("reconnection attempt: " + std::to_string(m_attempts) +
                   ". next connection attempt in " + std::to_string(wait.count()) + " seconds");
    // Assigning cancels any timer still pending, so two attempts are never armed at once.
    m_recoveryTimer = setTimeout(
        [this] {
            // The owner may have called connect() itself during the wait; an attempt under way or
            // already successful is left alone.
            if (m_closeRequested || m_status == TransportStatus::connected ||
                m_status == TransportStatus::connecting)
                return;
            chooseSocket();
            connect();
        },
        wait);
}

void SocketTransport::chooseSocket()
{
    if (m_sockets.empty())
        throw TypeError("invalid argument: too few sockets");
    std::vector<SocketInfo *> candidates;
    for (auto &info : m_sockets)
        if (info.status == SocketStatus::ready)
            candidates.push_back(&info);
    // Once each socket has failed, all are made ready again, so the transport goes on trying
    // instead of running out of choices.
    if (candidates.empty()) {
        for (auto &info : m_sockets) {
            info.status = SocketStatus::ready;
            candidates.push_back(&info);
        }
    }
    // With 3 candidates and a random value of 0.5, floor(1.5) picks index 1. The min() keeps the
    // index in range should the product round up to the size.
    const auto index = std::min(
        candidates.size() - 1, std::size_t(std::floor(randomDouble() * double(candidates.size()))));
    m_socket = candidates[index]->socket.get();
}

} // namespace talvenet
