#pragma once

#include <QCoroTask>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace halvestra {

// The outcome of one CA download: found (the whole body, holding exactly one certificate), missing
// (a server answered without a usable certificate) or unreachable (no answer at all).
struct PbxAuthorityResult
{
    enum class Kind { found, missing, unreachable };
    Kind kind = Kind::unreachable;
    QString text;

    static PbxAuthorityResult found(QString text) { return {Kind::found, std::move(text)}; }
    static PbxAuthorityResult missing() { return {Kind::missing, {}}; }
    static PbxAuthorityResult unreachable() { return {Kind::unreachable, {}}; }
    bool isFound() const { return kind == Kind::found; }
    bool operator==(const PbxAuthorityResult &) const = default;
};

// Bounds of a CA download; tests shorten them and move the default ports.
struct AuthorityDownloadLimits
{
    std::chrono::milliseconds timeout{5000};
    qint64 maxBytes = 16384;
    int httpPort = 80;
    int httpsPort = 443;
};

class PbxAuthorityFetcher
{
public:
    virtual ~PbxAuthorityFetcher() = default;
    virtual QCoro::Task<PbxAuthorityResult> fetch(QString apiAddress) const = 0;
};

class PbxGatewayAuthorityFetcher
{
public:
    virtual ~PbxGatewayAuthorityFetcher() = default;
    virtual QCoro::Task<PbxAuthorityResult> fetch(QString gatewayHost) const = 0;
};

// Downloads the CA from the PBX itself. The channel is not verified (the pin judges the content),
// so the accept-anything TLS setting lives only on this download's own network manager.
class HttpPbxAuthorityFetcher : public PbxAuthorityFetcher
{
public:
    explicit HttpPbxAuthorityFetcher(AuthorityDownloadLimits limits = {});
    QCoro::Task<PbxAuthorityResult> fetch(QString apiAddress) const override;
    QList<QUrl> candidates(const QString &apiAddress) const;

private:
    AuthorityDownloadLimits m_limits;
};

// Downloads a gateway PBX's CA from the vendor's support host with the normal certificate checks.
class HttpPbxGatewayAuthorityFetcher : public PbxGatewayAuthorityFetcher
{
public:
    using UriBuilder = std::function<QUrl(const QString &gatewayHost)>;
    // The builder and TLS configuration default to the support host and the system trust.
    explicit HttpPbxGatewayAuthorityFetcher(AuthorityDownloadLimits limits = {},
                                            UriBuilder uriBuilder = {},
                                            std::optional<QSslConfiguration> tls = std::nullopt);
    QCoro::Task<PbxAuthorityResult> fetch(QString gatewayHost) const override;

private:
    AuthorityDownloadLimits m_limits;
    UriBuilder m_uriBuilder;
    std::optional<QSslConfiguration> m_tls;
};

} // namespace halvestra
