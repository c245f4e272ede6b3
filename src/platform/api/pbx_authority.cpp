/*
 * Fetches a CA certificate over HTTP and sorts the outcome into found, missing or unreachable.
 * Both fetchers end in readAuthority, which downloads one URL within a time and size limit and
 * accepts only a body for which certificatePin gives a pin. The PBX fetcher tries up to three
 * addresses in turn, with peer verification off; the gateway fetcher asks a single URL with the
 * TLS configuration it was given. Each fetch creates its own network manager and keeps it alive
 * until its downloads are done.
 */
#include "platform/api/pbx_authority.h"

#include "platform/api/pbx_tls.h"

#include <QCoroNetworkReply>
#include <QCoroSignal>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

#include <memory>

namespace halvestra {

namespace {

// The one download step. The manager is the caller's and is closed by it.
QCoro::Task<PbxAuthorityResult> readAuthority(QNetworkAccessManager &manager, QUrl url,
                                              AuthorityDownloadLimits limits,
                                              std::optional<QSslConfiguration> tls)
{
    QNetworkRequest request(url);
    // Silence longer than the limit (while connecting, before the head, between chunks) aborts.
    request.setTransferTimeout(int(limits.timeout.count()));
    // The candidates include plain http addresses, where TLS settings have no meaning. Without a
    // configuration the request keeps Qt's default one.
    if (tls && url.scheme() == u"https")
        request.setSslConfiguration(*tls);
    QNetworkReply *reply = manager.get(request);
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owner(
        reply, [](QNetworkReply *r) { r->deleteLater(); });

    QByteArray body;
    bool tooLarge = false;
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&, reply] {
        if (tooLarge)
            return;
        body += reply->readAll();
        if (body.size() > limits.maxBytes) {
            // Set before abort(), which emits finished() and so can resume the waiting code below;
            // that code must already see the flag.
            tooLarge = true;
            reply->abort();
        }
    });
    // A reply that has already finished does not emit the signal again, so waiting for it then
    // would never end.
    if (!reply->isFinished())
        co_await qCoro(reply, &QNetworkReply::finished);
    // Picks up bytes that no readyRead handler took; they count towards the limit checked below.
    if (!tooLarge && reply->bytesAvailable() > 0)
        body += reply->readAll();
    // The handler refers to locals of this coroutine, while the reply lives on until its deferred
    // deletion, so the connection must end first.
    QObject::disconnect(reply, nullptr, nullptr, nullptr);

    // Must come before the error checks, because our own abort() leaves an error on the reply. A
    // body of exactly maxBytes still passes.
    if (tooLarge || body.size() > limits.maxBytes)
        co_return PbxAuthorityResult::missing();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        co_return PbxAuthorityResult::unreachable();
    // Tested before error(), since Qt also reports a 404 as an error, and a server that answered
    // must count as missing.
    if (status.toInt() != 200)
        co_return PbxAuthorityResult::missing();
    // Status 200 with an error means the transfer broke off after the head, for instance by the
    // timeout, so the partial body is dropped.
    if (reply->error() != QNetworkReply::NoError)
        co_return PbxAuthorityResult::unreachable();
    const QString text = QString::fromUtf8(body);
    if (!certificatePin(text))
        co_return PbxAuthorityResult::missing();
    co_return PbxAuthorityResult::found(text);
}

QSslConfiguration acceptAnyCertificate()
{
    // This is a copy, so the process-wide default configuration stays as it was.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    return configuration;
}

QUrl withAuthorityPath(QUrl url)
{
    url.setPath(QString::fromLatin1(authorityFilePath));
    url.setQuery(QString());
    url.setQuery(nullptr);
    url.setFragment(QString());
    url.setFragment(nullptr);
    return url;
}

} // namespace

HttpPbxAuthorityFetcher::HttpPbxAuthorityFetcher(AuthorityDownloadLimits limits)
    : m_limits(limits)
{}

QList<QUrl> HttpPbxAuthorityFetcher::candidates(const QString &apiAddress) const
{
    const QUrl api(apiAddress);
    const auto normalized = [](QUrl url) {
        const int defaultPort = url.scheme() == u"http" ? 80 : 443;
        if (url.port() == defaultPort)
            url.setPort(-1);
        return url;
    };
    QUrl plain = withAuthorityPath(api);
    plain.setScheme(QStringLiteral("http"));
    plain.setPort(m_limits.httpPort);
    QUrl secure = withAuthorityPath(api);
    secure.setScheme(QStringLiteral("https"));
    secure.setPort(m_limits.httpsPort);

    QList<QUrl> result;
    for (const QUrl &candidate :
         {normalized(withAuthorityPath(api)), normalized(plain), normalized(secure)}) {
        if (!result.contains(candidate))
            result.append(candidate);
    }
    return result;
}

QCoro::Task<PbxAuthorityResult> HttpPbxAuthorityFetcher::fetch(QString apiAddress) const
{
    const QList<QUrl> urls = candidates(apiAddress);
    const AuthorityDownloadLimits limits = m_limits;
    // Owned by this download only; destroying it cuts its connections whatever happens.
    auto manager = std::make_unique<QNetworkAccessManager>();
    manager->setAutoDeleteReplies(false);
    bool anyMissing = false;
    for (const QUrl &url : urls) {
        const PbxAuthorityResult result =
            co_await readAuthority(*manager, url, limits, acceptAnyCertificate());
        if (result.isFound())
            co_return result;
        if (result.kind == PbxAuthorityResult::Kind::missing)
            anyMissing = true;
    }
    // One server that answered outweighs any number of silent ones: unreachable, missing,
    // unreachable gives missing.
    co_return anyMissing ? PbxAuthorityResult::missing() : PbxAuthorityResult::unreachable();
}

HttpPbxGatewayAuthorityFetcher::HttpPbxGatewayAuthorityFetcher(AuthorityDownloadLimits limits,
                                                               UriBuilder uriBuilder,
                                                               std::optional<QSslConfiguration> tls)
    : m_limits(limits)
    , m_uriBuilder(std::move(uriBuilder))
    , m_tls(std::move(tls))
{}

QCoro::Task<PbxAuthorityResult> HttpPbxGatewayAuthorityFetcher::fetch(QString gatewayHost) const
{
    const QUrl url =
        m_uriBuilder ? m_uriBuilder(gatewayHost) : gatewaySupportAuthorityUri(gatewayHost);
    auto manager = std::make_unique<QNetworkAccessManager>();
    // Awaited here rather than passing the task on, because readAuthority only borrows the
    // manager, which this frame owns.
    co_return co_await readAuthority(*manager, url, m_limits, m_tls);
}

} // namespace halvestra
