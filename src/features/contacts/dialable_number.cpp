/*
 * Reduces a written phone number step by step to an optional "+" and ASCII digits, then accepts or
 * rejects what is left.
 */
#include "features/contacts/dialable_number.h"

namespace halvestra {

namespace {

bool isSeparator(QChar c)
{
    const char16_t u = c.unicode();
    return c.isSpace() || u == u'(' || u == u')' || u == u'.' || u == u'-' || u == u'/' ||
           (u >= 0x2010 && u <= 0x2015) || u == 0x2212;
}

bool isPlainNumber(QStringView text)
{
    const QStringView digits = text.startsWith(u'+') ? text.mid(1) : text;
    if (digits.size() < 3 || digits.size() > 20)
        return false;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

} // namespace

std::optional<QString> dialableNumber(QStringView number)
{
    QString text = number.toString();
    // Must run before separators go, or the bracketed zero would stay: "+49 (0)30 1234" gives
    // "+49301234", not "+490301234".
    text.remove(QStringLiteral("(0)"));
    QString kept;
    kept.reserve(text.size());
    for (QChar c : std::as_const(text)) {
        if (!isSeparator(c))
            kept.append(c);
    }
    // Checked after the separators are gone, so "0 049 30 1234" also becomes "+49301234".
    if (kept.startsWith(QStringLiteral("00")))
        kept.replace(0, 2, QStringLiteral("+"));
    if (!isPlainNumber(kept))
        return std::nullopt;
    return kept;
}

} // namespace halvestra
