/*
 * Checks a typed PBX address and rebuilds it in canonical form. normalizeApiAddress() trims,
 * parses and tests the text step by step; a failed test goes through reject(), which throws
 * ApiAddressException with invalid or, for plain http to a host that is not local, insecure.
 * isLocalApiHost() decides that last case and also picks the scheme when none was typed.
 */
#include "platform/api/api_address.h"

#include <QRegularExpression>
#include <QUrl>

namespace halvestra {

QString toString(ApiAddressError error)
{
    switch (error) {
    case ApiAddressError::invalid:
        return QStringLiteral("ApiAddressError.invalid");
    case ApiAddressError::insecure:
        return QStringLiteral("ApiAddressError.insecure");
    }
    return {};
}

// The text is built once here because what() hands out a pointer into it, which must stay valid as
// long as the exception. toString() reads m_error, so m_error has to remain declared before
// m_text.
ApiAddressException::ApiAddressException(ApiAddressError error)
    : m_error(error)
    , m_text(toString().toUtf8())
{}

QString ApiAddressException::toString() const
{
    return QStringLiteral("ApiAddressException(") + halvestra::toString(m_error) +
           QStringLiteral(")");
}

namespace {

[[noreturn]] void reject(ApiAddressError error)
{
    throw ApiAddressException(error);
}

// Where the typed text ends its authority: the first "/", "?" or "#" after the scheme.
qsizetype authorityEnd(const QString &text, qsizetype start)
{
    for (qsizetype i = start; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'/' || c == u'?' || c == u'#')
            return i;
    }
    return text.size();
}

} // namespace

QString normalizeApiAddress(const QString &input)
{
    const QString trimmed = input.trimmed();
    if (trimmed.isEmpty())
        reject(ApiAddressError::invalid);
    static const QRegularExpression innerSpace(QStringLiteral("\\s"));
    if (innerSpace.match(trimmed).hasMatch())
        reject(ApiAddressError::invalid);

    static const QRegularExpression schemePattern(QStringLiteral("^[a-zA-Z][a-zA-Z0-9+.-]*://"));
    const bool schemeTyped = schemePattern.match(trimmed).hasMatch();
    const QString text = schemeTyped ? trimmed : QStringLiteral("https://") + trimmed;

    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        reject(ApiAddressError::invalid);
    const QString scheme = url.scheme().toLower();
    if (scheme != u"http" && scheme != u"https")
        reject(ApiAddressError::invalid);

    // QUrl drops an empty "?" or "#" unless asked; the raw text tells whether one was typed.
    const qsizetype afterScheme = text.indexOf(QStringLiteral("://")) + 3;
    const qsizetype end = authorityEnd(text, afterScheme);
    const QString rest = text.mid(end);
    const QString host = url.host(QUrl::FullyDecoded).toLower();
    // The raw text is searched for "@" as well, since an empty user part, as in "@pbx.local",
    // leaves userInfo() empty.
    if (host.isEmpty() || !url.userInfo().isEmpty() ||
        text.mid(afterScheme, end - afterScheme).contains(u'@') || url.hasQuery() ||
        rest.contains(u'?') || url.hasFragment() || rest.contains(u'#'))
        reject(ApiAddressError::invalid);

    const bool local = isLocalApiHost(host);
    if (scheme == u"http" && !local)
        reject(ApiAddressError::insecure);
    // A typed scheme is kept. Without one, "pbx.local" becomes http and a host outside the local
    // network https, whatever prefix was added for parsing.
    const QString outputScheme =
        schemeTyped ? scheme : (local ? QStringLiteral("http") : QStringLiteral("https"));

    QString path = url.path(QUrl::FullyEncoded);
    // "/" shrinks to nothing and "/api//" to "/api", the two paths accepted; the result ends in
    // "/api" either way.
    while (path.endsWith(u'/'))
        path.chop(1);
    if (!path.isEmpty() && path != u"/api")
        reject(ApiAddressError::invalid);

    // The parsed scheme decides which port is the default one to drop.
    const int defaultPort = scheme == u"http" ? 80 : 443;
    const int port = url.port();
    const QString portPart =
        port >= 0 && port != defaultPort ? QStringLiteral(":") + QString::number(port) : QString();
    // The parser gives an IPv6 literal without brackets, and its colons would otherwise run into
    // the port.
    const QString hostPart =
        host.contains(u':') ? QStringLiteral("[") + host + QStringLiteral("]") : host;
    return outputScheme + QStringLiteral("://") + hostPart + portPart + QStringLiteral("/api");
}

bool isLocalApiHost(const QString &host)
{
    if (host.endsWith(QStringLiteral(".local")))
        return true;
    if (!host.contains(u'.'))
        return true;
    static const QRegularExpression quad(
        QStringLiteral("^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})$"));
    const auto match = quad.match(host);
    if (!match.hasMatch())
        return false;
    int octets[4];
    for (int i = 0; i < 4; ++i) {
        octets[i] = match.captured(i + 1).toInt();
        if (octets[i] > 255)
            return false;
    }
    return octets[0] == 10 || octets[0] == 127 || (octets[0] == 192 && octets[1] == 168) ||
           (octets[0] == 172 && octets[1] >= 16 && octets[1] <= 31) ||
           (octets[0] == 169 && octets[1] == 254);
}

} // namespace halvestra
