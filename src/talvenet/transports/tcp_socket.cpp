#include "talvenet/transports/tcp_socket.h"

#include "talvenet/exceptions.h"
#include "talvenet/logger.h"
#include "talvenet/transports/sip_stream_framer.h"
#include "talvenet/transports/socket_connection.h"

#include <QObject>
#include <QTcpSocket>
#include <QTimer>

#include <deque>

namespace talvenet {

namespace {

// Written messages are spaced by this delay, one at a time.
constexpr std::chrono::milliseconds kMessageDelay{1};

std::optional<quint16> parsePort(const std::string &port)
{
    if (port.empty() || port.size() > 5)
        return std::nullopt;
    unsigned value = 0;
    for (char c : port) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + unsigned(c - '0');
    }
    if (value == 0 || value > 65535)
        return std::nullopt;
    return quint16(value);
}

} // namespace

// Owns the platform TCP socket of one connection attempt, its ordered send queue and the framer
// of the received stream. Reports exactly one close per attempt: 500 with the error text when the
// opening fails, when the peer ends the connection or when the stream cannot be framed.
class TcpSocketConnection final : public SocketConnection
{
public:
    TcpSocketConnection(std::string host, quint16 port)
        : m_host(std::move(host))
        , m_port(port)
    {}

    ~TcpSocketConnection()
    {
        *m_alive = false;
        if (m_socket) {
            QObject::disconnect(m_socket, nullptr, nullptr, nullptr);
            m_socket->abort();
            m_guard.dispose(m_socket);
        }
    }

    void connect()
    {
        logger().info("connect " + m_host + ":" + std::to_string(m_port));
        m_socket = new QTcpSocket;
        QObject::connect(m_socket, &QTcpSocket::connected, m_socket, [this] {
            const auto scope = m_guard.enter();
            m_open = true;
            if (onOpen)
                onOpen();
        });
        QObject::connect(m_socket, &QTcpSocket::readyRead, m_socket, [this] {
            const auto scope = m_guard.enter();
            readAvailable();
        });
        QObject::connect(m_socket, &QTcpSocket::errorOccurred, m_socket,
                         [this](QAbstractSocket::SocketError) {
                             const auto scope = m_guard.enter();
                             // Data that came with the peer's end of the stream is read first.
                             if (!readAvailable())
                                 return;
                             reportClose(500, m_socket->errorString().toStdString());
                         });
        QObject::connect(m_socket, &QTcpSocket::disconnected, m_socket, [this] {
            const auto scope = m_guard.enter();
            if (!readAvailable())
                return;
            reportClose(500, m_open ? "connection closed by the server"
                                    : m_socket->errorString().toStdString());
        });
        m_socket->connectToHost(QString::fromStdString(m_host), m_port);
    }

    // Queued in order; dropped when the connection is not open.
    void send(const std::string &message) override
    {
        if (!m_socket || !m_open || m_reported)
            return;
        m_queue.push_back(message);
        if (m_queue.size() == 1)
            scheduleWrite();
    }

    // An open connection is ended gracefully; one still opening is dropped at once.
    void close() override
    {
        if (!m_socket)
            return;
        if (m_open)
            m_socket->disconnectFromHost();
        else
            m_socket->abort();
    }

private:
    // Passes on every whole message received so far. False when this connection was destroyed
    // by a callback or has reported its close.
    bool readAvailable()
    {
        if (m_reported)
            return false;
        const QByteArray bytes = m_socket->readAll();
        if (bytes.isEmpty())
            return true;
        const SipStreamFramer::Result result =
            m_framer.feed(std::string_view(bytes.constData(), std::size_t(bytes.size())));
        const std::shared_ptr<bool> alive = m_alive;
        for (const std::string &message : result.messages) {
            if (onMessage)
                onMessage({message, false});
            if (!*alive || m_reported)
                return false;
        }
        if (result.error) {
            logger().error("TcpSocket " + m_host + ":" + std::to_string(m_port) +
                           " received a malformed stream: " + *result.error);
            reportClose(500, *result.error);
            if (*alive)
                m_socket->abort();
            return false;
        }
        return true;
    }

    void reportClose(int code, const std::string &reason)
    {
        if (m_reported)
            return;
        m_reported = true;
        m_queue.clear();
        if (m_open && !m_framer.failed() && m_framer.pending() > 0)
            logger().error("TcpSocket " + m_host + ":" + std::to_string(m_port) +
                           " closed inside a message; " + std::to_string(m_framer.pending()) +
                           " bytes dropped");
        if (onClose)
            onClose(code, reason);
    }

    void scheduleWrite()
    {
        QTimer::singleShot(kMessageDelay, &m_timerContext, [this] {
            if (m_queue.empty() || m_reported)
                return;
            const std::string message = std::move(m_queue.front());
            m_queue.pop_front();
            m_socket->write(message.data(), qint64(message.size()));
            if (logger().isEnabled(LogLevel::debug))
                logger().debug("send: \n\n" + message);
            if (!m_queue.empty())
                scheduleWrite();
        });
    }

    std::string m_host;
    quint16 m_port;
    QTcpSocket *m_socket = nullptr;
    // Context of the queued writes: they die with this object, not with the platform socket,
    // whose deletion is deferred.
    QObject m_timerContext;
    PlatformSocketGuard m_guard;
    SipStreamFramer m_framer;
    std::deque<std::string> m_queue;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    bool m_open = false;
    bool m_reported = false;
};

TalvenetTcpSocket::TalvenetTcpSocket(std::string host, std::string port)
    : m_host(std::move(host))
    , m_port(std::move(port))
{
    logger().debug("new() [host:" + address() + "]");
    // An IPv6 address is bracketed in a SIP URI.
    const bool ipv6 = m_host.find(':') != std::string::npos && m_host.front() != '[';
    m_sipUri = "sip:" + (ipv6 ? "[" + m_host + "]" : m_host) + ":" + m_port + ";transport=tcp";
    logger().debug("TCPC SIP URI: " + m_sipUri);
}

TalvenetTcpSocket::~TalvenetTcpSocket() = default;

void TalvenetTcpSocket::connect()
{
    if (m_host.empty())
        throw TypeError("Invalid argument: _host");
    const std::optional<quint16> port = parsePort(m_port);
    if (!port)
        throw TypeError("Invalid argument: _port");
    logger().debug("connect()");
    if (m_connected) {
        logger().debug("TCPSocket " + address() + " is already connected");
        return;
    }
    if (m_connecting) {
        logger().debug("TCPSocket " + address() + " is connecting");
        return;
    }
    // An earlier connection object is discarded silently: reporting its close now would reach
    // the transport's fresh handlers.
    m_connection.reset();
    try {
        m_connecting = true;
        logger().debug("connecting to TcpSocket " + address());
        m_connection = std::make_unique<TcpSocketConnection>(m_host, *port);
        m_connection->onOpen = [this] {
            m_closed = false;
            m_connected = true;
            m_connecting = false;
            logger().debug("Tcp Socket is now connected?");
            onOpen();
        };
        m_connection->onMessage = [this](const SocketData &data) { onMessage(data); };
        m_connection->onClose = [this](int code, const std::string &reason) {
            m_connected = false;
            m_connecting = false;
            onClose(code, reason);
        };
        m_connection->connect();
    } catch (const std::exception &e) {
        logger().error(e.what());
        logger().error(std::string("TcpSocket error: ") + e.what());
        m_connected = false;
        m_connecting = false;
    }
}

void TalvenetTcpSocket::onOpen()
{
    logger().debug("TcpSocket " + address() + " connected");
    if (onconnect)
        onconnect();
}

void TalvenetTcpSocket::onMessage(const SocketData &data)
{
    logger().debug("Received TcpSocket data");
    if (isEmptyPacket(data))
        return;
    if (ondata)
        ondata(data);
}

void TalvenetTcpSocket::onClose(int code, const std::string &reason)
{
    logger().debug("TcpSocket " + address() + " closed");
    if (ondisconnect)
        ondisconnect(this, false, code, reason);
}

bool TalvenetTcpSocket::send(const std::string &message)
{
    sendThroughConnection(m_connection.get(), m_closed, message);
    return true;
}

void TalvenetTcpSocket::disconnect()
{
    logger().debug("disconnect()");
    if (m_closed)
        return;
    m_closed = true;
    m_connected = false;
    m_connecting = false;
    onClose(0, "Client send disconnect");
    closeDetached(m_connection.get(), "TcpSocket");
}

} // namespace talvenet
