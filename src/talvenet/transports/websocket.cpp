/*
 * Carries SIP messages over a WebSocket in two layers. TalvenetWebSocket checks the URL, derives
 * the SIP URI and Via transport from it, and creates a fresh WebSocketConnection for each attempt.
 * That connection turns the signals of a QWebSocket into the onOpen, onMessage and onClose
 * callbacks, which the outer class forwards to onconnect, ondata and ondisconnect. Outgoing text
 * takes the opposite path through a queue drained by the event loop, so sending needs a running
 * loop.
 */
#include "talvenet/transports/websocket.h"

#include "talvenet/exceptions.h"
#include "talvenet/grammar/grammar.h"
#include "talvenet/grammar/parsed_data.h"
#include "talvenet/logger.h"
#include "talvenet/transports/socket_connection.h"

#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>
#include <QWebSocketHandshakeOptions>

#include <deque>

namespace talvenet {

// Every value other than TCP yields the WS text.
std::string toString(TransportType type)
{
    return type == TransportType::TCP ? "TransportType.TCP" : "TransportType.WS";
}

// Owns the platform WebSocket of one connection attempt and its ordered send queue. Reports
// exactly one close per attempt: 500 with the error text when the opening fails, the close code
// and reason when an open connection ends.
class WebSocketConnection final : public SocketConnection
{
public:
    explicit WebSocketConnection(std::string url)
        : m_url(std::move(url))
    {}

    ~WebSocketConnection()
    {
        detach();
        if (m_socket) {
            // The signal handlers capture this, and the platform socket may outlive this object
            // when its deletion is deferred. Cutting the signals before abort() keeps any handler
            // from running on a destroyed connection.
            QObject::disconnect(m_socket, nullptr, nullptr, nullptr);
            m_socket->abort();
            m_guard.dispose(m_socket);
        }
    }

    void connect(const WebSocketSettings &settings)
    {
        // Built for the log only: two headers A and B with values 1 and 2 read "{A: 1, B: 2}".
        std::string headers = "{";
        for (std::size_t i = 0; i < settings.extraHeaders.size(); ++i)
            headers += (i ? ", " : "") + settings.extraHeaders[i].first + ": " +
                       settings.extraHeaders[i].second;
        headers += "}";
        logger().info("connect " + m_url + ", " + headers + ", [sip]");

        m_socket = new QWebSocket;
        QNetworkRequest request{QUrl(QString::fromStdString(m_url))};
        for (const auto &[name, value] : settings.extraHeaders)
            request.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
        if (settings.httpClientFactory) {
            // The factory may give nothing, in which case the socket keeps its default TLS
            // configuration.
            if (auto tls = settings.httpClientFactory())
                m_socket->setSslConfiguration(*tls);
        }
        QWebSocketHandshakeOptions options;
        // Offers the subprotocol "sip" in the handshake, as SIP over WebSocket (RFC 7118)
        // requires.
        options.setSubprotocols({QStringLiteral("sip")});

        QObject::connect(m_socket, &QWebSocket::connected, m_socket, [this] {
            // Each handler enters the guard before calling out. If the callback destroys this
            // connection, the destructor then defers the deletion of the socket that is still
            // emitting. The scope shares ownership of the counter, so leaving it works even after
            // the guard is gone.
            const auto scope = m_guard.enter();
            m_open = true;
            if (onOpen)
                onOpen();
        });
        QObject::connect(m_socket, &QWebSocket::textMessageReceived, m_socket,
                         [this](const QString &text) {
                             const auto scope = m_guard.enter();
                             if (onMessage)
                                 onMessage({text.toStdString(), false});
                         });
        QObject::connect(m_socket, &QWebSocket::binaryMessageReceived, m_socket,
                         [this](const QByteArray &bytes) {
                             const auto scope = m_guard.enter();
                             if (onMessage)
                                 onMessage({bytes.toStdString(), true});
                         });
        QObject::connect(m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error),
                         m_socket, [this](QAbstractSocket::SocketError) {
                             const auto scope = m_guard.enter();
                             // Errors of an open connection end in `disconnected`, reported there.
                             if (!m_open)
                                 reportClose(500, m_socket->errorString().toStdString());
                         });
        QObject::connect(m_socket, &QWebSocket::disconnected, m_socket, [this] {
            const auto scope = m_guard.enter();
            // An open connection ends with the WebSocket close code and reason. A failed opening
            // may raise both the error signal and this one; reportClose() lets only the first
            // through.
            if (m_open)
                reportClose(int(m_socket->closeCode()), m_socket->closeReason().toStdString());
            else
                reportClose(500, m_socket->errorString().toStdString());
        });
        m_socket->open(request, options);
    }

    // Queued in order; dropped when the connection is not open.
    void send(const std::string &message) override
    {
        if (!m_socket || !m_open)
            return;
        m_queue.push_back(message);
        // A size of one means the queue was empty, so no drain is pending. If A and B are queued
        // in the same turn, A arms the timer and B does not; the drain sends A and then arms the
        // timer again for B.
        if (m_queue.size() == 1)
            scheduleDrain();
    }

    // An open connection is closed with the closing handshake; one still opening is dropped at
    // once, so its handshake can neither complete nor report anything later.
    void close() override
    {
        if (!m_socket)
            return;
        if (m_open) {
            m_socket->close();
            return;
        }
        // Once the signals are cut, abort() cannot lead to a close report, so whoever calls this
        // must announce the end itself, as TalvenetWebSocket::disconnect() does.
        QObject::disconnect(m_socket, nullptr, nullptr, nullptr);
        m_socket->abort();
    }

    bool isConnecting() const
    {
        return m_socket && m_open && m_socket->state() == QAbstractSocket::ConnectingState;
    }

private:
    void reportClose(int code, const std::string &reason)
    {
        if (m_reported)
            return;
        // The flag is set and the queue cleared before the callback runs. The callback comes last
        // because it may destroy this object, after which no member may be touched.
        m_reported = true;
        m_queue.clear();
        if (onClose)
            onClose(code, reason);
    }

    // One message per turn of the event loop, strictly in order.
    void scheduleDrain()
    {
        QTimer::singleShot(0, &m_timerContext, [this] {
            // The connection may have reported its close after this timer was armed; the queued
            // text is then no longer sent.
            if (m_queue.empty() || m_reported)
                return;
            // Taken off the queue before writing, so the emptiness test below counts only the
            // messages still waiting.
            const std::string message = std::move(m_queue.front());
            m_queue.pop_front();
            m_socket->sendTextMessage(QString::fromStdString(message));
            if (logger().isEnabled(LogLevel::debug))
                logger().debug("send: \n\n" + message);
            if (!m_queue.empty())
                scheduleDrain();
        });
    }

    std::string m_url;
    QWebSocket *m_socket = nullptr;
    // Context of the queued writes: they die with this object, not with the platform socket,
    // whose deletion is deferred.
    QObject m_timerContext;
    PlatformSocketGuard m_guard;
    std::deque<std::string> m_queue;
    // Set on opening and not reset when the connection ends, which is how the disconnected handler
    // tells an ended connection from a failed opening.
    bool m_open = false;
    // Set by the first close report; it blocks further reports and any drain still pending.
    bool m_reported = false;
};

// Derives the addresses the transport uses. Host h, port 8443 and scheme wss give the SIP URI
// "sip:h:8443;transport=wss" and the Via transport "WSS". Throwing here means no socket object
// exists for a URL with another scheme or without a host.
TalvenetWebSocket::TalvenetWebSocket(std::string url, WebSocketSettings settings)
    : m_url(std::move(url))
    , m_settings(std::move(settings))
{
    logger().debug("new() [url:" + m_url + "]");
    // A text that is no URI fails here with the grammar's format error.
    const GrammarValue value = Grammar::parse(m_url, "absoluteURI");
    // Null when the parse result is not a ParsedData; host and port are then taken from QUrl, as
    // they also are when the parsed data lacks one of them.
    const ParsedData *data = value.isParsedData() ? value.parsedData().get() : nullptr;
    // The scheme as written: the comparison is exact, so "WSS" is refused like any other.
    const std::string scheme = m_url.substr(0, m_url.find(':'));
    if (scheme != "wss" && scheme != "ws") {
        logger().error("invalid WebSocket URI scheme: " + scheme);
        throw TypeError("Invalid argument: " + m_url);
    }
    const QUrl qurl(QString::fromStdString(m_url));
    const std::string host = data && data->host ? *data->host : qurl.host().toStdString();
    const std::int64_t port = data && data->port ? *data->port : qurl.port();
    if (host.empty())
        throw FormatException("WebSocket URL without host: " + m_url);
    m_sipUri = "sip:" + host;
    // QUrl gives -1 when the URL names no port; the SIP URI then carries none either.
    if (port >= 0) {
        m_sipUri += ':';
        m_sipUri += std::to_string(port);
    }
    m_sipUri += ";transport=" + scheme;
    logger().debug("SIP URI: " + m_sipUri);
    m_viaTransport = scheme == "wss" ? "WSS" : "WS";
}

// Defaulted here, where WebSocketConnection is a complete type and can be deleted.
TalvenetWebSocket::~TalvenetWebSocket() = default;

void TalvenetWebSocket::connect()
{
    logger().debug("connect()");
    if (m_connected) {
        logger().debug("WebSocket " + m_url + " is already connected");
        return;
    }
    if (isConnecting()) {
        logger().debug("WebSocket " + m_url + " is connecting");
        return;
    }
    // An earlier connection object (closed by the server, or still opening) is discarded
    // silently: reporting its close now would reach the transport's fresh handlers.
    m_connection.reset();
    try {
        logger().debug("connecting to WebSocket " + m_url);
        m_connection = std::make_unique<WebSocketConnection>(m_url);
        // The callbacks are installed before connect() is called, so no signal of the attempt can
        // find them unset.
        m_connection->onOpen = [this] {
            // Only a successful opening lifts the mark left by a local disconnect; until then
            // send() keeps throwing.
            m_closed = false;
            m_connected = true;
            logger().debug("Web Socket is now connected");
            onOpen();
        };
        m_connection->onMessage = [this](const SocketData &data) { onMessage(data); };
        m_connection->onClose = [this](int code, const std::string &reason) {
            logger().debug("Closed [" + std::to_string(code) + ", " + reason + "]!");
            // Cleared before the report goes out, so a handler that calls connect() at once is not
            // turned away as already connected.
            m_connected = false;
            onClose(code, reason);
        };
        m_connection->connect(m_settings);
    } catch (const std::exception &e) {
        // A failure while setting up the attempt is logged and not passed on to the caller.
        logger().error(e.what());
        logger().error("WebSocket " + m_url + " error: " + e.what());
        m_connected = false;
    }
}

void TalvenetWebSocket::onOpen()
{
    logger().debug("WebSocket " + m_url + " connected");
    if (onconnect)
        onconnect();
}

void TalvenetWebSocket::onMessage(const SocketData &data)
{
    logger().debug("Received WebSocket message");
    if (isEmptyPacket(data))
        return;
    if (ondata)
        ondata(data);
}

void TalvenetWebSocket::onClose(int code, const std::string &reason)
{
    logger().debug("WebSocket " + m_url + " closed");
    if (ondisconnect)
        ondisconnect(this, false, code, reason);
}

// True means the message was handed over, not that it was written: the connection queues it, or
// drops it when it is not open.
bool TalvenetWebSocket::send(const std::string &message)
{
    sendThroughConnection(m_connection.get(), m_closed, message);
    return true;
}

void TalvenetWebSocket::disconnect()
{
    logger().debug("disconnect()");
    if (m_closed)
        return;
    // Marked before the report, so a handler that calls disconnect() again returns at once instead
    // of reporting twice.
    m_closed = true;
    m_connected = false;
    // The local close is reported here with code 0, because closeDetached() removes the callbacks
    // and the platform's own close then reaches nobody.
    onClose(0, "Client send disconnect");
    closeDetached(m_connection.get(), "WebSocket");
}

bool TalvenetWebSocket::isConnecting() const
{
    return m_connection && m_connection->isConnecting();
}

} // namespace talvenet
