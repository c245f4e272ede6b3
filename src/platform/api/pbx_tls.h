#pragma once

#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace halvestra {

// The pin of the one PEM certificate in the text: SHA-256 of its DER bytes in lower-case hex.
// None when the text holds no certificate block, several (a chain), or undecodable content.
std::optional<QString> certificatePin(const QString &text);

// A pin for display: upper-case groups of four separated by single spaces.
QString formatFingerprint(const QString &pin);

// A TLS configuration that trusts only the certificates of the PEM text, with the usual chain,
// validity and host-name checks kept.
QSslConfiguration pinnedSecurityContext(const QString &pem);

// How an ApiClient's connections are secured. The default (no adapter) is the system trust.
class HttpAdapter
{
public:
    virtual ~HttpAdapter() = default;
    virtual QSslConfiguration sslConfiguration() const = 0;
};

// Every connection made through it trusts only the one PBX CA; the configuration is built once.
class PinnedHttpAdapter : public HttpAdapter
{
public:
    explicit PinnedHttpAdapter(const QString &pem);
    QSslConfiguration sslConfiguration() const override { return m_configuration; }

private:
    QSslConfiguration m_configuration;
};

std::shared_ptr<const HttpAdapter> pinnedHttpAdapter(const QString &pem);

bool isPrivateTlsHost(const QString &host);
bool isGatewayMobileHost(const QString &host);
QUrl gatewaySupportAuthorityUri(const QString &gatewayHost);
// The same API address over https: an explicit https port is kept, anything else goes to 443.
QString secureApiUrl(const QString &apiAddress);

// The host of an API address as a URI parser gives it (lower case, no brackets).
QString apiHostOf(const QString &apiAddress);

inline constexpr char authorityFilePath[] = "/halvestra-ca.crt";

} // namespace halvestra
