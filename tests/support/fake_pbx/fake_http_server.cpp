/*
 * Reads HTTP requests from local sockets, records them and answers each from a handler chosen by
 * method and path. Bytes collect per socket in m_buffers until readFrom() can cut out a whole
 * request; answer() then finds and runs the handler, and write() sends the result or acts out the
 * misbehaviour its mode asks for. Bodies that come from a file, are slowed down or are cut short
 * go on to a BodyPump. An entry in m_buffers also marks a socket as still being served: removing
 * it ends the reading loop. Everything runs on signals, so the thread needs a running event loop.
 */
#include "support/fake_pbx/fake_http_server.h"

#include "support/fake_pbx/body_pump.h"

#include "platform/api/api_client.h"
#include "runtime/json/ordered_json.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

QByteArray reasonOf(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 409:
        return "Conflict";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    // The phrase is only for people to read, so a status not listed here, such as 410, still goes
    // out with its right number.
    default:
        return "Status";
    }
}

} // namespace

// Needed because QJsonObject sorts its members, which loses the order they were sent in. For
// {"b":"x","a":{"c":2}} the result is b, a: "x" has no colon after it, and "c" sits at depth two.
QStringList HttpRequest::jsonKeys() const
{
    // A small scanner: the strings at depth one that are followed by ':' are the member names.
    QStringList keys;
    int depth = 0;
    const QByteArray &b = body;
    for (qsizetype i = 0; i < b.size(); ++i) {
        const char c = b.at(i);
        if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            --depth;
        } else if (c == '"') {
            qsizetype j = i + 1;
            QByteArray raw;
            while (j < b.size() && b.at(j) != '"') {
                // A backslash is copied together with the character after it, so an escaped quote
                // does not end the string. The name stays escaped in `raw` and is put back in
                // quotes for the JSON decoder to unescape.
                if (b.at(j) == '\\' && j + 1 < b.size())
                    raw += b.at(j++);
                raw += b.at(j++);
            }
            qsizetype k = j + 1;
            while (k < b.size() && QChar::isSpace(b.at(k)))
                ++k;
            if (depth == 1 && k < b.size() && b.at(k) == ':')
                keys.append(halvestra::decodeJsonBody("\"" + raw + "\"").toString());
            // Continues from the closing quote, so braces and brackets inside a string never
            // change the depth.
            i = j;
        }
    }
    return keys;
}

QJsonValue HttpRequest::json() const
{
    return halvestra::decodeJsonBody(body);
}

HttpResponse HttpResponse::json(int status, const QByteArray &body)
{
    HttpResponse response;
    response.status = status;
    response.body = body;
    response.headers.append(std::pair<QByteArray, QByteArray>("content-type", "application/json"));
    return response;
}

HttpResponse HttpResponse::json(const QJsonValue &value, int status)
{
    return json(status, halvestra::compactJson(value));
}

HttpResponse HttpResponse::error(int status, const QString &code, const QString &message)
{
    QJsonObject object{{QStringLiteral("code"), code}, {QStringLiteral("message"), message}};
    return json(status, QJsonDocument(object).toJson(QJsonDocument::Compact));
}

HttpResponse HttpResponse::notFound()
{
    return error(404, QStringLiteral("NOT_FOUND"), QStringLiteral("Not found."));
}

HttpResponse HttpResponse::ofMode(Mode mode)
{
    HttpResponse response;
    response.mode = mode;
    return response;
}

HttpResponse HttpResponse::bytes(const QByteArray &body, const QByteArray &contentType)
{
    HttpResponse response;
    response.body = body;
    response.headers.append(std::pair<QByteArray, QByteArray>("content-type", contentType));
    return response;
}

// Nothing is opened here. The file is opened after the head has been written, so one that cannot
// be read shows up as an aborted connection and not as an error status.
HttpResponse HttpResponse::fileBytes(const QString &path, qint64 offset, qint64 length,
                                     const QByteArray &contentType)
{
    HttpResponse response = bytes({}, contentType);
    response.bodyFile = path;
    response.bodyOffset = offset;
    response.bodyLength = length;
    return response;
}

HttpResponse &HttpResponse::withHeader(const QByteArray &name, const QByteArray &value)
{
    headers.append(std::pair<QByteArray, QByteArray>(name, value));
    return *this;
}

FakeHttpServer::FakeHttpServer(QObject *parent)
    : QObject(parent)
{}

FakeHttpServer::~FakeHttpServer()
{
    closeAllConnections();
}

// With port 0 the system picks the port, so port() and origin() are of use only after this has
// succeeded.
bool FakeHttpServer::listen(std::optional<TestIdentity> tls, quint16 port)
{
    m_tls = std::move(tls);
    if (m_tls) {
        auto *server = new QSslServer(this);
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(m_tls->certificate());
        configuration.setPrivateKey(m_tls->key());
        // The client is not asked for a certificate of its own.
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        server->setSslConfiguration(configuration);
        // A failed handshake is the client's business; the socket is simply dropped.
        connect(server, &QSslServer::errorOccurred, this,
                [](QSslSocket *socket, QAbstractSocket::SocketError) { socket->deleteLater(); });
        connect(server, &QSslServer::handshakeInterruptedOnError, this,
                [](QSslSocket *socket, const QSslError &) { socket->deleteLater(); });
        m_server = server;
    } else {
        m_server = new QTcpServer(this);
    }
    // One signal may stand for several waiting connections, so the queue is emptied each time.
    connect(m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket *socket = m_server->nextPendingConnection())
            accept(socket);
    });
    return m_server->listen(QHostAddress::LocalHost, port);
}

quint16 FakeHttpServer::port() const
{
    return m_server ? m_server->serverPort() : 0;
}

QString FakeHttpServer::origin(const QString &host) const
{
    return (m_tls ? QStringLiteral("https://") : QStringLiteral("http://")) + host +
           QStringLiteral(":") + QString::number(port());
}

void FakeHttpServer::route(const QByteArray &method, const QString &pathPattern,
                           HttpHandler handler, const void *owner)
{
    m_routes.push_back({method, pathPattern.split(u'/'), std::move(handler), owner});
}

// Passing null removes the routes that were added without an owner.
void FakeHttpServer::dropRoutesOf(const void *owner)
{
    std::erase_if(m_routes, [owner](const Route &route) { return route.owner == owner; });
}

QList<HttpRequest> FakeHttpServer::requestsTo(const QString &path) const
{
    QList<HttpRequest> result;
    for (const auto &request : m_requests) {
        if (request.path == path)
            result.append(request);
    }
    return result;
}

void FakeHttpServer::closeAllConnections()
{
    // The list holds QPointers, so a socket that is already deleted reads as null. abort() runs
    // the disconnected handler, which changes m_buffers but not the list being walked.
    for (const auto &socket : m_sockets) {
        if (socket)
            socket->abort();
    }
    m_sockets.clear();
}

void FakeHttpServer::accept(QTcpSocket *socket)
{
    ++m_connections;
    m_sockets.append(socket);
    socket->setParent(this);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        m_buffers.remove(socket);
        // Deleted later because this runs inside a signal of the socket itself.
        socket->deleteLater();
    });
    // Data that arrived before readyRead was connected would raise no signal of its own, so it is
    // read now.
    if (socket->bytesAvailable() > 0)
        readFrom(socket);
}

void FakeHttpServer::readFrom(QTcpSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    // One read may hold part of a request or several requests. An incomplete one stays in the
    // buffer and is parsed again from its start when more bytes come.
    while (true) {
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        HttpRequest request;
        const QList<QByteArray> start = lines.first().trimmed().split(' ');
        if (start.size() < 2) {
            socket->abort();
            return;
        }
        request.method = start.at(0);
        const QByteArray target = start.at(1);
        const qsizetype question = target.indexOf('?');
        request.path = QString::fromLatin1(question < 0 ? target : target.left(question));
        request.query = question < 0 ? QString() : QString::fromLatin1(target.mid(question + 1));
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                request.headers.insert(line.left(colon).trimmed().toLower(),
                                       line.mid(colon + 1).trimmed());
        }
        const qsizetype length = request.headers.value("content-length", "0").toLongLong();
        // With the blank line found at 50 and a Content-Length of 10, the body starts at 54 and 64
        // bytes are needed. Without that header the body counts as empty.
        if (buffer.size() < headEnd + 4 + length)
            return;
        request.body = buffer.mid(headEnd + 4, length);
        buffer.remove(0, headEnd + 4 + length);
        // Recorded before the handler runs, so a handler that looks at requests() finds its own
        // request last. Only this copy is shortened below; a negative limit keeps it whole.
        m_requests.append(request);
        if (m_recordedBodyBytes >= 0)
            m_requests.last().body.truncate(m_recordedBodyBytes);
        if (qEnvironmentVariableIsSet("FAKE_HTTP_DEBUG"))
            qInfo() << "fake http:" << request.method << request.path << request.query
                    << request.headers;
        answer(socket, request);
        // Answering may have closed the socket and removed its entry. `buffer` would then refer to
        // something gone, so it must not be used again.
        if (!m_buffers.contains(socket))
            return;
    }
}

// Walks the routes from newest to oldest, so a route added later overrides an earlier one for the
// same path. A "*" takes exactly one segment, and since the path is still percent-encoded, "%2F"
// inside a segment does not split it.
HttpHandler FakeHttpServer::find(const HttpRequest &request) const
{
    const QStringList segments = request.path.split(u'/');
    for (auto it = m_routes.rbegin(); it != m_routes.rend(); ++it) {
        if (it->method != request.method || it->segments.size() != segments.size())
            continue;
        bool match = true;
        for (qsizetype i = 0; i < segments.size() && match; ++i)
            match = it->segments.at(i) == u"*" || it->segments.at(i) == segments.at(i);
        if (match)
            return it->handler;
    }
    return m_fallback;
}

void FakeHttpServer::answer(QTcpSocket *socket, const HttpRequest &request)
{
    // This is a copy, so a handler may add or drop routes, even its own, while it runs.
    const HttpHandler handler = find(request);
    const HttpResponse response = handler ? handler(request) : HttpResponse::notFound();
    if (response.mode == HttpResponse::Mode::hold) {
        m_held.append(socket);
        return;
    }
    write(socket, response);
}

int FakeHttpServer::releaseHeld(const HttpResponse &response)
{
    // The list is emptied before anything is written. The count returned includes sockets that
    // have gone in the meantime, although nothing is written to those.
    const auto held = std::exchange(m_held, {});
    for (const auto &socket : held) {
        if (socket)
            write(socket, response);
    }
    return int(held.size());
}

// Also serves releaseHeld(), so it relies on nothing but the socket and the response. The head
// goes out first, and the mode decides what follows.
void FakeHttpServer::write(QTcpSocket *socket, const HttpResponse &response)
{
    if (response.mode == HttpResponse::Mode::silent)
        return;
    if (response.mode == HttpResponse::Mode::close) {
        m_buffers.remove(socket);
        socket->abort();
        return;
    }
    // This is the full size even when the body will be cut, which lets the client notice that
    // bytes are missing.
    const qint64 length = response.bodySize();
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
                      reasonOf(response.status) + "\r\n";
    for (const auto &[name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    const bool chunked = response.mode == HttpResponse::Mode::chunked;
    // A chunked answer must not carry a Content-Length, and 204 and 304 have no body to measure.
    if (chunked)
        head += "transfer-encoding: chunked\r\n";
    else if (response.status != 304 && response.status != 204)
        head += "content-length: " + QByteArray::number(length) + "\r\n";
    head += "\r\n";
    socket->write(head);
    if (response.mode == HttpResponse::Mode::headThenStall)
        return;
    if (response.mode == HttpResponse::Mode::cut || !response.bodyFile.isEmpty() ||
        response.bytesPerSecond > 0) {
        stream(socket, response);
        return;
    }
    if (chunked) {
        // The size is written in hexadecimal, so 26 bytes are announced as "1a". A chunk must not
        // be empty, because a size of 0 ends the body.
        for (const QByteArray &chunk : response.chunks)
            socket->write(QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n");
        // Without the closing zero chunk the client keeps waiting for more, which is what a
        // kept-open stream needs.
        if (!response.keepOpen)
            socket->write("0\r\n\r\n");
        else if (response.opened)
            response.opened(socket);
        return;
    }
    if (response.status != 304 && response.status != 204)
        socket->write(response.body);
}

// For a cut body of 100 bytes with cutAfter 40, the head has promised 100 and 40 are sent. A
// cutAfter beyond the body sends all of it.
void FakeHttpServer::stream(QTcpSocket *socket, const HttpResponse &response)
{
    const bool cut = response.mode == HttpResponse::Mode::cut;
    const qint64 length =
        cut ? std::min(response.cutAfter, response.bodySize()) : response.bodySize();
    const BodyPump::Source source{response.body, response.bodyFile, response.bodyOffset, length};
    const bool closeAfter = cut && !response.keepOpen;
    // The socket owns the pump as its parent, so nothing here deletes it.
    new BodyPump(socket, source, response.bytesPerSecond,
                 [this, socket = QPointer<QTcpSocket>(socket), closeAfter] {
                     if (socket && closeAfter)
                         close(socket);
                 });
}

// Unlike abort(), disconnectFromHost() first sends what is still queued. That matters after a
// pump, which reports its end when the last byte is queued, not when it has been sent.
void FakeHttpServer::close(QTcpSocket *socket)
{
    m_buffers.remove(socket);
    socket->disconnectFromHost();
}

QByteArray orderedJson(std::initializer_list<std::pair<QString, QJsonValue>> members)
{
    halvestra::OrderedJsonObject object;
    for (const auto &[key, value] : members)
        object.insert(key, value);
    return object.toJson();
}
