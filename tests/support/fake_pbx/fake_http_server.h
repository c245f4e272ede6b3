#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "support/tls/test_pki.h"

class QTcpServer;
class QTcpSocket;
class QJsonValue;

// One request as the server read it.
struct HttpRequest
{
    QByteArray method;
    QString path;                         // without the query, still percent-encoded
    QString query;                        // raw, without "?"
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;

    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    // Member names of a JSON object body in the order they were written.
    QStringList jsonKeys() const;
    QJsonValue json() const;
};

// An answer, or one of the misbehaviours a test needs.
struct HttpResponse
{
    enum class Mode {
        normal,        // head and body with Content-Length
        chunked,       // head, then the chunks (chunked encoding); stays open when keepOpen
        silent,        // never answers
        headThenStall, // sends the head (with a Content-Length) and nothing more
        close,         // closes the connection without answering
        hold,          // keeps the request until the test calls releaseHeld()
        cut,           // the head with the whole length, the first cutAfter bytes, then closed
                       // (or kept open without more when keepOpen)
    };

    int status = 200;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    Mode mode = Mode::normal;
    QList<QByteArray> chunks;
    bool keepOpen = false;
    qint64 cutAfter = 0;
    // A body read from this file instead of `body`: bodyLength bytes from bodyOffset, streamed
    // as the socket drains.
    QString bodyFile;
    qint64 bodyOffset = 0;
    qint64 bodyLength = 0;
    // At most this many body bytes a second; 0 sends them as fast as the socket takes them.
    qint64 bytesPerSecond = 0;
    // For a chunked answer kept open: the socket, once the head and chunks are written, so the
    // test can write more chunks later.
    std::function<void(QTcpSocket *)> opened;

    static HttpResponse json(int status, const QByteArray &body);
    static HttpResponse json(const QJsonValue &value, int status = 200);
    static HttpResponse error(int status, const QString &code, const QString &message);
    static HttpResponse notFound();
    static HttpResponse ofMode(Mode mode);
    static HttpResponse bytes(const QByteArray &body, const QByteArray &contentType);
    static HttpResponse fileBytes(const QString &path, qint64 offset, qint64 length,
                                  const QByteArray &contentType);
    qint64 bodySize() const { return bodyFile.isEmpty() ? body.size() : bodyLength; }
    HttpResponse &withHeader(const QByteArray &name, const QByteArray &value);
};

using HttpHandler = std::function<HttpResponse(const HttpRequest &)>;

// An HTTP/1.1 server on 127.0.0.1 (plain, or TLS with a test identity) for in-process tests.
// Routes are exact "METHOD path" pairs or path patterns with "*" standing for one segment;
// everything it reads is recorded for the test to inspect.
class FakeHttpServer : public QObject
{
    Q_OBJECT
public:
    explicit FakeHttpServer(QObject *parent = nullptr);
    ~FakeHttpServer() override;

    // Listens on a free port (or the given one); with an identity the server speaks TLS only.
    bool listen(std::optional<TestIdentity> tls = std::nullopt, quint16 port = 0);
    quint16 port() const;
    bool isTls() const { return m_tls.has_value(); }
    // "https://127.0.0.1:port" or "http://...", optionally with another host name.
    QString origin(const QString &host = QStringLiteral("127.0.0.1")) const;

    // A route may name the object its handler refers to, so that object can take its routes
    // away when it goes while the server still answers the app.
    void route(const QByteArray &method, const QString &pathPattern, HttpHandler handler,
               const void *owner = nullptr);
    void dropRoutesOf(const void *owner);
    void setFallback(HttpHandler handler) { m_fallback = std::move(handler); }

    const QList<HttpRequest> &requests() const { return m_requests; }
    // Keeps only the first bytes of each recorded body (a handler still gets the whole body), so
    // a test moving gigabytes does not hold them in its log.
    void recordBodiesUpTo(qsizetype bytes) { m_recordedBodyBytes = bytes; }
    QList<HttpRequest> requestsTo(const QString &path) const;
    void clearRequests() { m_requests.clear(); }
    int connectionCount() const { return m_connections; }
    // Sockets the server still has open (streams kept open by a response).
    void closeAllConnections();
    // Answers every held request with the response; returns how many there were.
    int releaseHeld(const HttpResponse &response);
    int heldCount() const { return int(m_held.size()); }

private:
    void accept(QTcpSocket *socket);
    void readFrom(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const HttpRequest &request);
    void write(QTcpSocket *socket, const HttpResponse &response);
    void stream(QTcpSocket *socket, const HttpResponse &response);
    void close(QTcpSocket *socket);
    HttpHandler find(const HttpRequest &request) const;

    QTcpServer *m_server = nullptr;
    std::optional<TestIdentity> m_tls;
    struct Route
    {
        QByteArray method;
        QStringList segments;
        HttpHandler handler;
        const void *owner = nullptr;
    };
    std::vector<Route> m_routes;
    HttpHandler m_fallback;
    QList<HttpRequest> m_requests;
    QMap<QTcpSocket *, QByteArray> m_buffers;
    QList<QPointer<QTcpSocket>> m_sockets;
    QList<QPointer<QTcpSocket>> m_held;
    int m_connections = 0;
    qsizetype m_recordedBodyBytes = -1;
};

// Lets a test hand out JSON values while keeping member order.
QByteArray orderedJson(std::initializer_list<std::pair<QString, QJsonValue>> members);
