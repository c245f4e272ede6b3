/*
 * Sends requests to the PBX API and turns each outcome into decoded JSON, bytes, an open stream or
 * an ApiException. All requests pass through perform(), which asks for the token, builds the
 * request and waits on a shared Transfer until it has finished or, for a stream, until the head is
 * in. The callers then judge cancellation, transport error and status, and send failures through
 * report() so that the callbacks run before the throw. The client can be destroyed during a wait,
 * so after each one the code must learn whether it still exists before it uses a member.
 */
#include "platform/api/api_client.h"

#include "platform/api/pbx_tls.h"
#include "platform/api/stream_reply.h"

#include <QCoroSignal>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QUrlQuery>

#include <algorithm>
#include <cctype>
#include <tuple>

namespace halvestra {

// Gives the reply state a type nested in the client, while helpers such as etagOf() and the byte
// stream work with its base, detail::StreamReply.
struct ApiClient::Transfer : detail::StreamReply
{
    using StreamReply::StreamReply;
};

namespace {

// A failed answer's body beyond this size is not an error body worth reading.
constexpr qsizetype errorBodyCap = 64 * 1024;

// 304 falls outside this range, so sendIfChanged() has to test for it separately.
bool isSuccess(int status)
{
    return status >= 200 && status <= 299;
}

// For error bodies, where unreadable content must not hide the HTTP failure itself. Null is no
// object, so mapErrorResponse() then falls back to its general error.
QJsonValue decodeOrNull(const QByteArray &bytes)
{
    try {
        return decodeJsonBody(bytes);
    } catch (const FormatException &) {
        return QJsonValue::Null;
    }
}

// Trusts the server's own error only when code and message are both non-empty strings. A 404 with
// a code but an empty message becomes responseInvalid(404), and absent details are passed on as
// null.
ApiException mapErrorResponse(int status, const QJsonValue &body)
{
    if (body.isObject()) {
        const QJsonObject object = body.toObject();
        const QJsonValue code = object.value(QStringLiteral("code"));
        const QJsonValue message = object.value(QStringLiteral("message"));
        if (code.isString() && !code.toString().isEmpty() && message.isString() &&
            !message.toString().isEmpty()) {
            const QJsonValue details = object.value(QStringLiteral("details"));
            return ApiException(status, code.toString(), message.toString(),
                                details.isUndefined() ? QJsonValue(QJsonValue::Null) : details);
        }
    }
    return ApiException::responseInvalid(status);
}

// At most this much of a byte stream waits unread in memory: a slow reader holds the socket
// back instead of the reply buffering the whole content.
constexpr qint64 streamReadBufferBytes = 1 << 20;

// "bytes <first>-<last>/<total>": the first byte and the total, each none when not stated.
std::pair<std::optional<qint64>, std::optional<qint64>> contentRangeOf(const QByteArray &header)
{
    const QByteArray value = header.trimmed();
    if (!value.startsWith("bytes "))
        return {};
    const qsizetype dash = value.indexOf('-');
    const qsizetype slash = value.indexOf('/');
    // A missing slash gives -1 and is caught by the same comparison.
    if (dash < 0 || slash < dash)
        return {};
    bool startOk = false;
    bool totalOk = false;
    // For "bytes 100-199/500" the dash is at 9 and the slash at 13, so the three characters from 6
    // give 100 and the rest after the slash 500. With "*" as the total the conversion fails and
    // only the start is returned.
    const qint64 start = value.mid(6, dash - 6).toLongLong(&startOk);
    const qint64 total = value.mid(slash + 1).toLongLong(&totalOk);
    return {startOk && start >= 0 ? std::optional(start) : std::nullopt,
            totalOk && total >= 0 ? std::optional(total) : std::nullopt};
}

std::optional<QString> etagOf(const detail::StreamReply &transfer)
{
    if (!transfer.reply || !transfer.reply->hasRawHeader("etag"))
        return std::nullopt;
    return QString::fromLatin1(transfer.reply->rawHeader("etag"));
}

} // namespace

// An empty body is a valid null, so answers without content need no special case. Otherwise the
// text must be UTF-8 and hold exactly one JSON value, or FormatException is thrown; a body of
// blanks alone is refused too.
QJsonValue decodeJsonBody(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return QJsonValue::Null;
    // A leading byte-order mark is no part of the text.
    const QByteArray bom("\xEF\xBB\xBF");
    const QByteArray text = bytes.startsWith(bom) ? bytes.sliced(bom.size()) : bytes;
    if (!text.isValidUtf8())
        throw FormatException(QStringLiteral("The body is not UTF-8."));
    QJsonParseError error;
    // The cast matters: isspace() is undefined for negative values, which bytes above 127 become
    // where char is signed.
    const qsizetype first = std::find_if_not(text.cbegin(), text.cend(),
                                             [](char c) { return std::isspace(uchar(c)); }) -
                            text.cbegin();
    if (first < text.size() && (text.at(first) == '{' || text.at(first) == '[')) {
        // The common case, read in one pass.
        const QJsonDocument document = QJsonDocument::fromJson(text, &error);
        if (error.error != QJsonParseError::NoError)
            throw FormatException(QStringLiteral("The body is not JSON."));
        return document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
    }
    // QJsonDocument reads only objects and arrays; wrapping lets any other top-level value
    // through.
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray("[") + text + QByteArray("\n]"), &error);
    // "true" is read as an array of one and returned. "1,2" would also parse once wrapped, so the
    // size check refuses it, as it does the empty array left by blanks.
    if (error.error != QJsonParseError::NoError || !document.isArray() ||
        document.array().size() != 1)
        throw FormatException(QStringLiteral("The body is not JSON."));
    return document.array().first();
}

// perform() then sends no Authorization header. The lambda captures nothing, so its coroutine does
// not depend on the lambda object staying alive.
TokenSource noToken()
{
    return []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
}

ApiClient::ApiClient(QString baseUrl, std::shared_ptr<const HttpAdapter> adapter,
                     TokenSource tokenSource, ApiClientCallbacks callbacks, ApiTimeouts timeouts)
    : m_baseUrl(std::move(baseUrl))
    , m_adapter(std::move(adapter))
    , m_tokenSource(std::move(tokenSource))
    , m_callbacks(std::move(callbacks))
    , m_timeouts(timeouts)
    , m_manager(std::make_unique<QNetworkAccessManager>())
{
    // Waiting coroutines read the body after the reply has finished; with automatic deletion it
    // could be gone by then.
    m_manager->setAutoDeleteReplies(false);
}

// Defined where QNetworkAccessManager is a complete type, as the unique_ptr needs to delete it.
// Its destruction also clears the QPointer that perform() holds.
ApiClient::~ApiClient() = default;

// Hands the error back so that callers can write "throw report(...)", with the callbacks run
// first. It reads members, so it must not be called once the client is gone.
ApiException ApiClient::report(ApiException error) const
{
    if (error.statusCode() == 401 && m_callbacks.onUnauthorized)
        m_callbacks.onUnauthorized();
    if (error.isCertificateRejected() && m_callbacks.onCertificateRejected)
        m_callbacks.onCertificateRejected();
    return error;
}

// The order decides the result. Cancellation wins over everything. The HTTP status comes before
// the transport error because Qt reports a 404 as a network error too, and the server's own
// message would be lost. The body is read here, so a caller that has already read it must map an
// error status itself.
ApiException ApiClient::mapTransportFailure(const Transfer &transfer, bool bodyFormatError) const
{
    if (transfer.canceled)
        return ApiException::canceled();
    if (transfer.hasStatus() && !isSuccess(transfer.statusCode()))
        return mapErrorResponse(transfer.statusCode(), decodeOrNull(transfer.reply->readAll()));
    if (bodyFormatError)
        return ApiException::responseInvalid(0);
    if (transfer.tlsFailure || transfer.error() == QNetworkReply::SslHandshakeFailedError)
        return ApiException::certificateRejected();
    return ApiException::unavailable();
}

// The arguments are taken by value because the coroutine outlives the call expression; references
// could dangle after the first wait. Returns a transfer for any outcome, HTTP errors and broken
// connections included, and throws only when the client has gone or the token source throws.
QCoro::Task<std::shared_ptr<ApiClient::Transfer>>
ApiClient::perform(QByteArray method, QString path, QueryMap query, std::optional<QByteArray> body,
                   HeaderMap headers, std::optional<CancelToken> cancelToken, SendProgress progress,
                   bool streaming)
{
    // This client may go while its request waits; its coroutine then ends without touching it.
    const QPointer<QNetworkAccessManager> manager = m_manager.get();
    // The hook: the token is read anew for every request.
    const std::optional<QString> token = co_await m_tokenSource();
    // The pointer is a local of the coroutine, so testing it does not touch the client. The throw
    // bypasses report(), which would.
    if (!manager)
        throw ApiException::canceled();

    // Plain joining: the path has to bring its own leading slash, as "/v1/mobile/presence" does.
    QUrl url(m_baseUrl + path);
    if (!query.isEmpty()) {
        QUrlQuery urlQuery;
        // The value is encoded beforehand because QUrlQuery leaves "+" as it is, and many servers
        // read that as a space: "+48" is sent as "%2B48". Keys are added unencoded and must be
        // plain.
        for (const auto &[key, value] : query.items())
            urlQuery.addQueryItem(key, QString::fromUtf8(QUrl::toPercentEncoding(value)));
        url.setQuery(urlQuery);
    }
    QNetworkRequest request(url);
    request.setRawHeader("accept", "application/json");
    if (token)
        request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
    // Comes after the standard headers, and setRawHeader() replaces, so a caller's header of the
    // same name wins.
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        request.setRawHeader(it.key(), it.value());
    if (m_adapter)
        request.setSslConfiguration(m_adapter->sslConfiguration());
    // Zero turns Qt's limit off, since a stream may pause for as long as its reader does. Other
    // requests are aborted when no bytes move for the receive time.
    request.setTransferTimeout(streaming ? 0 : int(m_timeouts.receive.count()));
    // Redirects would leave the one trusted origin; the PBX API does not use them.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);

    // By default Qt leaves out upload reports that follow each other quickly.
    if (progress)
        request.setAttribute(QNetworkRequest::EmitAllUploadProgressSignalsAttribute, true);
    QNetworkReply *reply = body ? m_manager->sendCustomRequest(request, method, *body)
                                : m_manager->sendCustomRequest(request, method);
    if (streaming)
        reply->setReadBufferSize(streamReadBufferBytes);
    auto transfer = std::make_shared<Transfer>(reply, std::move(cancelToken), m_timeouts.connect);
    if (progress) {
        // Qt closes an upload with a (0, 0) report, which would read as a reset to nothing sent.
        const bool hasBody = body && !body->isEmpty();
        // With the transfer as context the connection ends when it is destroyed. The lambda owns a
        // copy of the callback, since it runs after this scope. For five bytes the report (5, 5)
        // passes and the closing (0, 0) is dropped; an empty body may still report (0, 0).
        QObject::connect(reply, &QNetworkReply::uploadProgress, transfer.get(),
                         [progress, hasBody](qint64 sent, qint64 total) {
                             if (!(hasBody && sent == 0 && total == 0))
                                 progress(sent, total);
                         });
    }
    // A change can be something other than the awaited one, so the condition is tested again after
    // each wake-up. A stream leaves the loop as soon as its head is in, with the body still to
    // come.
    while (!transfer->finished && !(streaming && transfer->headReceived))
        co_await transfer->nextChange();
    // Nothing after this may run in a caller without a client, so the exception goes out directly
    // and not through report().
    if (transfer->clientGone)
        throw ApiException::canceled();
    co_return transfer;
}

QCoro::Task<ApiJsonResponse> ApiClient::sendJson(QByteArray method, QString path, QueryMap query,
                                                 std::optional<OrderedJsonObject> body,
                                                 std::optional<CancelToken> cancelToken)
{
    std::optional<QByteArray> bytes;
    HeaderMap headers;
    // Without a body no content type is sent either.
    if (body) {
        bytes = body->toJson();
        headers.insert("content-type", "application/json");
    }
    auto performing = perform(method, std::move(path), std::move(query), bytes, headers,
                              std::move(cancelToken), {}, false);
    auto transfer = co_await std::move(performing);
    // The status alone is not enough: a 200 can still be followed by a connection that breaks off
    // in the middle of the body.
    if (transfer->canceled || transfer->error() != QNetworkReply::NoError ||
        !transfer->hasStatus() || !isSuccess(transfer->statusCode()))
        throw report(mapTransportFailure(*transfer, false));
    ApiJsonResponse response{transfer->statusCode(), QJsonValue::Null, etagOf(*transfer)};
    try {
        response.body = decodeJsonBody(transfer->reply->readAll());
    } catch (const FormatException &) {
        throw report(mapTransportFailure(*transfer, true));
    }
    co_return response;
}

// Asks for the presence list only if it differs from the one the tag stands for; without a tag the
// request is unconditional. The caller tells the cases apart by the status: 304 comes back with a
// null body, which means keep what you have.
QCoro::Task<ApiJsonResponse> ApiClient::sendIfChanged(std::optional<QString> etag)
{
    HeaderMap headers;
    if (etag)
        headers.insert("If-None-Match", etag->toUtf8());
    auto transfer = co_await perform("GET", QStringLiteral("/v1/mobile/presence"), {}, std::nullopt,
                                     headers, std::nullopt, {}, false);
    const bool notModified = transfer->hasStatus() && transfer->statusCode() == 304;
    if (!notModified && (transfer->canceled || transfer->error() != QNetworkReply::NoError ||
                         !transfer->hasStatus() || !isSuccess(transfer->statusCode())))
        throw report(mapTransportFailure(*transfer, false));
    ApiJsonResponse response{transfer->statusCode(), QJsonValue::Null, etagOf(*transfer)};
    // A 304 has no content, so it returns before decoding.
    if (notModified)
        co_return response;
    try {
        response.body = decodeJsonBody(transfer->reply->readAll());
    } catch (const FormatException &) {
        throw report(mapTransportFailure(*transfer, true));
    }
    co_return response;
}

namespace {

// A failed byte or stream answer: its body is decoded strictly (bad UTF-8 or JSON is no body).
ApiException mapStreamErrorBody(int status, const QByteArray &bytes)
{
    return mapErrorResponse(status, decodeOrNull(bytes));
}

} // namespace

QCoro::Task<QByteArray> ApiClient::getBytes(QString path)
{
    auto transfer =
        co_await perform("GET", std::move(path), {}, std::nullopt, {}, std::nullopt, {}, false);
    // The body can be read only once, so it is taken before the outcome is judged and serves as
    // either the result or the error text.
    const QByteArray body = transfer->reply ? transfer->reply->readAll() : QByteArray();
    if (transfer->canceled || !transfer->hasStatus())
        throw report(mapTransportFailure(*transfer, false));
    // Mapped from the bytes in hand, because mapTransportFailure() would read from a reply that is
    // already drained.
    if (!isSuccess(transfer->statusCode()))
        throw report(mapStreamErrorBody(transfer->statusCode(), body));
    // A success status with a transport error means the content was cut short; the partial bytes
    // are dropped.
    if (transfer->error() != QNetworkReply::NoError)
        throw report(mapTransportFailure(*transfer, false));
    co_return body;
}

// Finishes without a value on any 2xx status and does not look at the answer's body.
QCoro::Task<void> ApiClient::putBytes(QString path, QByteArray bytes, QString contentType,
                                      SendProgress onSendProgress,
                                      std::optional<CancelToken> cancelToken)
{
    HeaderMap headers;
    headers.insert("content-type", contentType.toUtf8());
    headers.insert("content-length", QByteArray::number(bytes.size()));
    // The task is made in its own statement: GCC 12 destroys a callable built inside a
    // co_await expression twice.
    auto putting = perform("PUT", std::move(path), {}, bytes, headers, std::move(cancelToken),
                           std::move(onSendProgress), false);
    auto transfer = co_await std::move(putting);
    if (transfer->canceled || transfer->error() != QNetworkReply::NoError ||
        !transfer->hasStatus() || !isSuccess(transfer->statusCode()))
        throw report(mapTransportFailure(*transfer, false));
}

// Returns once the head has arrived, and the content is then pulled through next(). The cancel
// token stays with the transfer, so it also works while the content is being read. A caller that
// wants only a part passes the range in the headers.
QCoro::Task<ApiByteStream>
ApiClient::openStream(QString path, std::optional<CancelToken> cancelToken, HeaderMap headers)
{
    auto transfer = co_await perform("GET", std::move(path), {}, std::nullopt, std::move(headers),
                                     cancelToken, {}, true);
    if (transfer->canceled || !transfer->hasStatus())
        throw report(mapTransportFailure(*transfer, false));
    const int status = transfer->statusCode();
    if (!isSuccess(status)) {
        // Read the error body to its end, but only up to a cap: the stream has no time limit.
        QByteArray body;
        while (true) {
            // Reads before testing for the end, so bytes that arrive together with the finish are
            // kept.
            if (transfer->reply)
                body += transfer->reply->readAll();
            if (body.size() > errorBodyCap)
                throw report(ApiException::responseInvalid(status));
            if (transfer->canceled)
                throw report(ApiException::canceled());
            if (transfer->finished)
                break;
            co_await transfer->nextChange();
            // After this wait the client may no longer exist, so report() is out of reach.
            if (transfer->clientGone)
                throw ApiException::canceled();
        }
        throw report(mapStreamErrorBody(status, body));
    }
    ApiByteStream stream;
    stream.statusCode = status;
    stream.etag = etagOf(*transfer);
    // For a partial answer the content length covers only the part: with "bytes 100-199/500" it
    // would be 100, while the total is 500. Any other success takes the length as the total and
    // leaves the start unset.
    if (status == 206) {
        std::tie(stream.rangeStart, stream.totalBytes) =
            contentRangeOf(transfer->reply->rawHeader("content-range"));
    } else if (transfer->reply->hasRawHeader("content-length")) {
        bool ok = false;
        const qint64 length = transfer->reply->rawHeader("content-length").toLongLong(&ok);
        // A header that is no number, or a negative one, leaves the total unknown instead of
        // failing the stream.
        if (ok && length >= 0)
            stream.totalBytes = length;
    }
    // Shared ownership keeps the reply alive after this coroutine has ended.
    stream.reply = transfer;
    co_return stream;
}

QCoro::Task<std::optional<QByteArray>> ApiByteStream::next()
{
    // The local copy keeps the transfer alive even if the stream object is moved or destroyed
    // during a wait; the loop uses nothing else.
    auto watch = reply;
    while (true) {
        // Waiting bytes are delivered before the end is examined, so content that arrived ahead of
        // a failure still reaches the reader, and the error follows on a later call. Chunk sizes
        // are whatever has gathered, and no value marks the regular end.
        if (watch->reply && watch->reply->bytesAvailable() > 0)
            co_return watch->reply->readAll();
        if (watch->finished) {
            if (watch->canceled)
                throw ApiException::canceled();
            if (watch->error() != QNetworkReply::NoError) {
                if (watch->tlsFailure)
                    throw ApiException::certificateRejected();
                throw ApiException::unavailable();
            }
            co_return std::nullopt;
        }
        co_await watch->nextChange();
    }
}

// Gathers what is left of the content in memory. If next() throws, the chunks collected so far are
// lost with the exception.
QCoro::Task<QByteArray> ApiByteStream::readAll()
{
    QByteArray all;
    while (auto chunk = co_await next())
        all += *chunk;
    co_return all;
}

} // namespace halvestra
