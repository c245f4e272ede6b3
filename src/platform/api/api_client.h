#pragma once

#include "platform/api/api_exception.h"
#include "platform/api/query_map.h"
#include "runtime/async/cancel_token.h"
#include "runtime/format_exception.h"
#include "runtime/json/ordered_json.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonValue>
#include <QMap>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

class QNetworkAccessManager;
class QNetworkReply;

namespace halvestra {

class HttpAdapter;

// Asked before every request; a token adds "Authorization: Bearer <token>".
using TokenSource = std::function<QCoro::Task<std::optional<QString>>()>;
using HeaderMap = QMap<QByteArray, QByteArray>;
using SendProgress = std::function<void(qint64 sent, qint64 total)>;

struct ApiClientCallbacks
{
    std::function<void()> onUnauthorized;
    std::function<void()> onCertificateRejected;
};

struct ApiTimeouts
{
    std::chrono::milliseconds connect{10000};
    std::chrono::milliseconds receive{20000};
};

// A decoded answer: its status and body (null for an empty body).
struct ApiJsonResponse
{
    int statusCode = 0;
    QJsonValue body;
    std::optional<QString> etag;
};

template<typename T>
struct ApiChanged
{
    std::optional<QString> etag;
    T value;
};

namespace detail {
class StreamReply;
}

// An open answer body read chunk by chunk; the owner cancels through its token or by dropping it.
class ApiByteStream
{
public:
    int statusCode = 0;
    std::optional<QString> etag;
    // Of a 206: where the part begins ("Content-Range"). Of any answer: the whole content's
    // length where the head states it, so a reader can tell a cut body from a whole one.
    std::optional<qint64> rangeStart;
    std::optional<qint64> totalBytes;

    // The next chunk, or none at the end. A transfer failure after the head throws ApiException.
    QCoro::Task<std::optional<QByteArray>> next();
    // Every remaining chunk joined.
    QCoro::Task<QByteArray> readAll();

    std::shared_ptr<detail::StreamReply> reply;
};

// The one way to the PBX REST API: one base address, one trust, bearer token per request, no
// retries, every failure an ApiException.
class ApiClient
{
public:
    ApiClient(QString baseUrl, std::shared_ptr<const HttpAdapter> adapter, TokenSource tokenSource,
              ApiClientCallbacks callbacks = {}, ApiTimeouts timeouts = {});
    ~ApiClient();
    ApiClient(const ApiClient &) = delete;
    ApiClient &operator=(const ApiClient &) = delete;

    const QString &baseUrl() const { return m_baseUrl; }

    template<typename Parse>
    using ParseResult = std::invoke_result_t<Parse, const QJsonValue &>;

    // A cancelled token aborts the request, which then fails as ApiException::canceled().
    template<typename Parse>
    QCoro::Task<ParseResult<Parse>> get(QString path, Parse parse, QueryMap query = {},
                                        std::optional<CancelToken> cancelToken = std::nullopt)
    {
        auto sending = sendJson("GET", std::move(path), std::move(query), std::nullopt,
                                std::move(cancelToken));
        auto response = co_await std::move(sending);
        co_return parseBody(response, parse);
    }
    template<typename Parse>
    QCoro::Task<ParseResult<Parse>> post(QString path, Parse parse,
                                         std::optional<OrderedJsonObject> body = std::nullopt)
    {
        auto response = co_await sendJson("POST", std::move(path), {}, std::move(body));
        co_return parseBody(response, parse);
    }
    template<typename Parse>
    QCoro::Task<ParseResult<Parse>> put(QString path, Parse parse,
                                        std::optional<OrderedJsonObject> body = std::nullopt)
    {
        auto response = co_await sendJson("PUT", std::move(path), {}, std::move(body));
        co_return parseBody(response, parse);
    }
    template<typename Parse>
    QCoro::Task<ParseResult<Parse>> patch(QString path, Parse parse,
                                          std::optional<OrderedJsonObject> body = std::nullopt)
    {
        auto response = co_await sendJson("PATCH", std::move(path), {}, std::move(body));
        co_return parseBody(response, parse);
    }
    template<typename Parse>
    QCoro::Task<ParseResult<Parse>> del(QString path, Parse parse)
    {
        auto response = co_await sendJson("DELETE", std::move(path), {}, std::nullopt);
        co_return parseBody(response, parse);
    }

    QCoro::Task<QByteArray> getBytes(QString path);
    QCoro::Task<void> putBytes(QString path, QByteArray bytes,
                               QString contentType = QStringLiteral("application/octet-stream"),
                               SendProgress onSendProgress = {},
                               std::optional<CancelToken> cancelToken = std::nullopt);
    QCoro::Task<ApiByteStream> openStream(QString path,
                                          std::optional<CancelToken> cancelToken = std::nullopt,
                                          HeaderMap headers = {});

    // None for 304 (parse is not called); otherwise the answer's ETag and parsed body.
    template<typename Parse>
    QCoro::Task<std::optional<ApiChanged<ParseResult<Parse>>>>
    getIfChanged(std::optional<QString> etag, Parse parse)
    {
        auto response = co_await sendIfChanged(std::move(etag));
        if (response.statusCode == 304)
            co_return std::nullopt;
        co_return ApiChanged<ParseResult<Parse>>{response.etag, parseBody(response, parse)};
    }

    // Raw request used by the JSON verbs; failures already mapped and reported.
    QCoro::Task<ApiJsonResponse> sendJson(QByteArray method, QString path, QueryMap query,
                                          std::optional<OrderedJsonObject> body,
                                          std::optional<CancelToken> cancelToken = std::nullopt);

private:
    template<typename Parse>
    static ParseResult<Parse> parseBody(const ApiJsonResponse &response, Parse &parse)
    {
        try {
            return parse(response.body);
        } catch (const FormatException &) {
            // A successful answer of the wrong form; no callback fires for it.
            throw ApiException::responseInvalid(response.statusCode);
        }
    }

    QCoro::Task<ApiJsonResponse> sendIfChanged(std::optional<QString> etag);
    ApiException report(ApiException error) const;

    struct Transfer;
    QCoro::Task<std::shared_ptr<Transfer>> perform(QByteArray method, QString path, QueryMap query,
                                                   std::optional<QByteArray> body,
                                                   HeaderMap headers,
                                                   std::optional<CancelToken> cancelToken,
                                                   SendProgress progress, bool streaming);
    ApiException mapTransportFailure(const Transfer &transfer, bool bodyFormatError) const;

    QString m_baseUrl;
    std::shared_ptr<const HttpAdapter> m_adapter;
    TokenSource m_tokenSource;
    ApiClientCallbacks m_callbacks;
    ApiTimeouts m_timeouts;
    std::unique_ptr<QNetworkAccessManager> m_manager;
};

// A token source for clients used before sign-in.
TokenSource noToken();

// Decodes an answer body: empty is null, any JSON value (scalars too), else FormatException.
QJsonValue decodeJsonBody(const QByteArray &bytes);

} // namespace halvestra
