#include "features/connect/pairing_payload.h"

#include "platform/api/api_address.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace halvestra {

namespace {

// \A and \z: the whole value must match, a final line break included.
const QRegularExpression &numberPattern()
{
    static const QRegularExpression pattern(QStringLiteral("\\A[1-9][0-9]{1,5}\\z"));
    return pattern;
}

const QRegularExpression &tokenPattern()
{
    static const QRegularExpression pattern(QStringLiteral("\\A[A-Za-z0-9_-]{43}\\z"));
    return pattern;
}

const QRegularExpression &pinPattern()
{
    static const QRegularExpression pattern(QStringLiteral("\\A[0-9a-f]{64}\\z"));
    return pattern;
}

// The decoder reads 1 and 1.0 as the same number, but only the first is an integer version:
// this walks the (already validated) JSON text for the literal of one top-level member.
class MemberLiteral
{
public:
    // The literal of the member's last occurrence, as the decoder keeps the last one.
    static QByteArray of(const QByteArray &json, const QString &key)
    {
        MemberLiteral scan(json);
        QByteArray found;
        if (!scan.take('{') || scan.take('}'))
            return found;
        do {
            const QByteArray name = scan.value();
            scan.take(':');
            const QByteArray literal = scan.value();
            // The key may be written with escapes; let the decoder read it.
            if (QJsonDocument::fromJson('[' + name + ']').array().at(0).toString() == key)
                found = literal;
        } while (scan.take(','));
        return found;
    }

private:
    explicit MemberLiteral(const QByteArray &text)
        : m_text(text)
    {}

    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    void skipSpace()
    {
        while (m_at < m_text.size() && isSpace(m_text[m_at]))
            ++m_at;
    }
    bool take(char c)
    {
        skipSpace();
        if (m_at >= m_text.size() || m_text[m_at] != c)
            return false;
        ++m_at;
        return true;
    }
    void skipString()
    {
        for (++m_at; m_at < m_text.size() && m_text[m_at] != '"'; ++m_at) {
            if (m_text[m_at] == '\\')
                ++m_at;
        }
        ++m_at;
    }
    // The raw text of the next value: a string, a nested object or array, or a bare literal.
    QByteArray value()
    {
        skipSpace();
        const qsizetype start = m_at;
        int depth = 0;
        while (m_at < m_text.size()) {
            const char c = m_text[m_at];
            if (c == '"') {
                skipString();
                if (depth == 0)
                    break;
                continue;
            }
            if (depth == 0 && (c == ',' || c == ':' || c == '}' || c == ']' || isSpace(c)))
                break;
            if (c == '{' || c == '[')
                ++depth;
            else if (c == '}' || c == ']')
                --depth;
            ++m_at;
            if (depth == 0 && (c == '}' || c == ']'))
                break;
        }
        return m_text.mid(start, m_at - start);
    }

    const QByteArray &m_text;
    qsizetype m_at = 0;
};

// A JSON number written as an integer: no fraction, no exponent, within 64 bits.
bool isIntegerLiteral(const QByteArray &literal)
{
    if (literal.contains('.') || literal.contains('e') || literal.contains('E'))
        return false;
    bool ok = false;
    literal.toLongLong(&ok);
    return ok;
}

} // namespace

bool isInternalNumber(const QString &text)
{
    return numberPattern().match(text).hasMatch();
}

PairingPayload PairingPayload::parse(const QString &text)
{
    const QByteArray json = text.toUtf8();
    QJsonParseError syntax;
    const QJsonDocument document = QJsonDocument::fromJson(json, &syntax);
    if (syntax.error != QJsonParseError::NoError || !document.isObject())
        throw PairingPayloadException::plain();
    const QJsonObject code = document.object();

    if (code.value(QStringLiteral("kind")) != QJsonValue(QStringLiteral("halvestra-pairing")))
        throw PairingPayloadException::plain();

    // An old code is reported as old before any of today's field rules is applied.
    const QString versionKey = QStringLiteral("v");
    const QJsonValue version = code.value(versionKey);
    if (version.isDouble() && version.toDouble() < 2 &&
        isIntegerLiteral(MemberLiteral::of(json, versionKey)))
        throw PairingPayloadException::outdatedCode();
    if (!version.isDouble() || version.toDouble() != 2)
        throw PairingPayloadException::plain();

    const QJsonValue apiUrl = code.value(QStringLiteral("apiUrl"));
    const QJsonValue number = code.value(QStringLiteral("number"));
    const QJsonValue token = code.value(QStringLiteral("token"));
    if (!apiUrl.isString() || !number.isString() || !token.isString())
        throw PairingPayloadException::plain();
    if (!isInternalNumber(number.toString()) || !tokenPattern().match(token.toString()).hasMatch())
        throw PairingPayloadException::plain();

    std::optional<QString> pin;
    const QJsonValue pinValue = code.value(QStringLiteral("tlsPin"));
    if (!pinValue.isUndefined() && !pinValue.isNull()) {
        if (!pinValue.isString() || !pinPattern().match(pinValue.toString()).hasMatch())
            throw PairingPayloadException::plain();
        pin = pinValue.toString();
    }

    PairingPayload payload;
    try {
        payload.apiUrl = normalizeApiAddress(apiUrl.toString());
    } catch (const ApiAddressException &refused) {
        throw PairingPayloadException::ofAddress(refused.error());
    }
    payload.number = number.toString();
    payload.token = token.toString();
    payload.tlsPin = pin;
    return payload;
}

} // namespace halvestra
