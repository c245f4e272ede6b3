/*
 * Computes certificate pins, builds the TLS configuration that trusts a given CA, and classifies
 * and rewrites API addresses. A pin is the hash of a certificate's decoded bytes, so line breaks
 * in the PEM text do not change it. PinnedHttpAdapter builds its configuration from the PEM text
 * once, at construction. The host tests build on each other: a private host is never a gateway
 * host.
 */
#include "platform/api/pbx_tls.h"

#include "platform/api/api_address.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSslCertificate>

namespace halvestra {

std::optional<QString> certificatePin(const QString &text)
{
    // The lazy match stops at the nearest END line; a greedy one would take a chain of two
    // certificates for one block.
    static const QRegularExpression block(
        QStringLiteral("-----BEGIN CERTIFICATE-----([\\s\\S]*?)-----END CERTIFICATE-----"));
    auto it = block.globalMatch(text);
    QString content;
    int count = 0;
    while (it.hasNext()) {
        content = it.next().captured(1);
        ++count;
    }
    if (count != 1)
        return std::nullopt;
    // PEM wraps its base64 over several lines, and the strict decoding below would fail on the
    // line breaks.
    static const QRegularExpression space(QStringLiteral("\\s"));
    content.remove(space);
    const auto decoded =
        QByteArray::fromBase64Encoding(content.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Latin-1 would turn other characters into '?', which base64 refuses as it should.
    if (!decoded || content.toLatin1().size() != content.size())
        return std::nullopt;
    return QString::fromLatin1(
        QCryptographicHash::hash(*decoded, QCryptographicHash::Sha256).toHex());
}

QString formatFingerprint(const QString &pin)
{
    const QString upper = pin.toUpper();
    QStringList groups;
    // The last group may be shorter: "ab12cd34ef" becomes "AB12 CD34 EF". A SHA-256 pin of 64
    // digits gives 16 full groups.
    for (qsizetype i = 0; i < upper.size(); i += 4)
        groups.append(upper.mid(i, 4));
    return groups.join(u' ');
}

QSslConfiguration pinnedSecurityContext(const QString &pem)
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // Replaces the list of CAs instead of adding to it, so the system's own CAs no longer count.
    configuration.setCaCertificates(QSslCertificate::fromData(pem.toUtf8(), QSsl::Pem));
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    return configuration;
}

PinnedHttpAdapter::PinnedHttpAdapter(const QString &pem)
    : m_configuration(pinnedSecurityContext(pem))
{}

std::shared_ptr<const HttpAdapter> pinnedHttpAdapter(const QString &pem)
{
    return std::make_shared<PinnedHttpAdapter>(pem);
}

bool isPrivateTlsHost(const QString &host)
{
    static const QRegularExpression suffix(QStringLiteral("\\.(?:internal|lan|home\\.arpa)$"),
                                           QRegularExpression::CaseInsensitiveOption);
    return isLocalApiHost(host) || suffix.match(host).hasMatch();
}

bool isGatewayMobileHost(const QString &host)
{
    const QString lower = host.toLower();
    const QStringList labels = lower.split(u'.');
    static const QRegularExpression first(QStringLiteral("^[a-z2-7]{12}$"));
    // "abcdefgh2345.gw.example" has the needed three labels and a first label of twelve allowed
    // characters; "abcdefgh2345.example" fails with two labels.
    return labels.size() > 2 && first.match(labels.first()).hasMatch() && !isPrivateTlsHost(host);
}

QUrl gatewaySupportAuthorityUri(const QString &gatewayHost)
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    // The prefix joins the first label instead of adding one: "a.b.c" becomes "support-a.b.c".
    url.setHost(QStringLiteral("support-") + gatewayHost);
    url.setPath(QString::fromLatin1(authorityFilePath));
    return url;
}

QString secureApiUrl(const QString &apiAddress)
{
    QUrl url(apiAddress);
    const bool keepPort = url.scheme() == u"https" && url.port() >= 0;
    url.setScheme(QStringLiteral("https"));
    if (!keepPort || url.port() == 443)
        url.setPort(-1);
    return url.toString(QUrl::FullyEncoded);
}

QString apiHostOf(const QString &apiAddress)
{
    return QUrl(apiAddress).host(QUrl::FullyDecoded).toLower();
}

} // namespace halvestra
