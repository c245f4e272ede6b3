/*
 * Takes a pairing payload out of a link in stages: length, URL shape, the single "p" parameter,
 * base64, UTF-8 and finally PairingPayload::parse. A link that fails the URL checks is ignored;
 * from the parameter on, every failure is malformed. The helpers report failure as an empty
 * optional and the parser's exception is caught here, so a caller has only the returned result to
 * look at.
 */
#include "features/connect/pairing_link.h"

#include <QByteArray>
#include <QStringDecoder>
#include <QUrl>

namespace halvestra {

namespace {

// A query component as forms write it: "+" is a space, then percent escapes.
QString decodeQueryComponent(QString component)
{
    // The plus signs go first: "a+b%2Bc" gives "a b+c", while the other order would turn the
    // escaped plus into a space too.
    component.replace(u'+', u' ');
    return QUrl::fromPercentEncoding(component.toUtf8());
}

// Every value of one query parameter, in order.
QStringList queryValues(const QString &query, const QString &name)
{
    QStringList values;
    for (const QString &item : query.split(u'&', Qt::SkipEmptyParts)) {
        const qsizetype equals = item.indexOf(u'=');
        // An item without "=" is a key with an empty value, so a bare "p" still counts as one
        // occurrence.
        const QString key = decodeQueryComponent(equals < 0 ? item : item.left(equals));
        if (key == name)
            values << (equals < 0 ? QString() : decodeQueryComponent(item.mid(equals + 1)));
    }
    return values;
}

// Either base64 alphabet, padding optional; none when the text cannot be base64url.
std::optional<QByteArray> decodeBase64Url(const QString &text)
{
    QByteArray body = text.toLatin1();
    qsizetype padding = 0;
    while (body.endsWith('=')) {
        body.chop(1);
        ++padding;
    }
    for (const char c : body) {
        const bool letter =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!letter && c != '-' && c != '_' && c != '+' && c != '/')
            return std::nullopt;
    }
    if (text.size() != body.size() + padding ||
        body.size() % 4 == 1) // non-Latin-1 text, or a length no padding fixes
        return std::nullopt;
    // The outer remainder turns 4 into 0: 8 characters need no padding, 6 need two signs. Six with
    // a single "=" are refused, six with none pass.
    const qsizetype needed = (4 - body.size() % 4) % 4;
    if (padding != 0 && padding != needed)
        return std::nullopt;
    body.replace('+', '-').replace('/', '_');
    auto decoded = QByteArray::fromBase64Encoding(
        body, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

std::optional<QString> decodeUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The QString type matters: decode() returns a lazy proxy, so with auto hasError() would be
    // asked before any byte was decoded.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

PairingLinkResult readPairingLink(const QString &link)
{
    const QString text = link.trimmed();
    if (text.size() > pairingLinkMaxLength) {
        return text.startsWith(QStringLiteral("halvestra://pair"), Qt::CaseInsensitive)
                   ? PairingLinkResult::malformed()
                   : PairingLinkResult::ignored();
    }
    const QUrl url(text);
    if (!url.isValid())
        return PairingLinkResult::ignored();
    if (url.scheme().compare(u"halvestra", Qt::CaseInsensitive) != 0 ||
        url.host().compare(u"pair", Qt::CaseInsensitive) != 0 || !url.userInfo().isEmpty() ||
        url.port() != -1 || (url.path() != u"" && url.path() != u"/"))
        return PairingLinkResult::ignored();

    // The query is split while still encoded, so an escaped "&" inside a value does not cut it in
    // two.
    const QStringList codes = queryValues(url.query(QUrl::FullyEncoded), QStringLiteral("p"));
    if (codes.size() != 1)
        return PairingLinkResult::malformed();
    const auto bytes = decodeBase64Url(codes.first());
    const auto json = bytes ? decodeUtf8(*bytes) : std::nullopt;
    if (!json)
        return PairingLinkResult::malformed();
    try {
        return PairingLinkResult::valid(PairingPayload::parse(*json));
    } catch (const PairingPayloadException &) {
        return PairingLinkResult::malformed();
    }
}

} // namespace halvestra
