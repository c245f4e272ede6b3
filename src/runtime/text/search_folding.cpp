#include "runtime/text/search_folding.h"

namespace halvestra {

namespace {

// Only the digits and "+" of a text: the form numbers are compared in.
QString dialable(const QString &text)
{
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        if ((c >= u'0' && c <= u'9') || c == u'+')
            kept.append(c);
    }
    return kept;
}

} // namespace

QString foldForSearch(const QString &text)
{
    // Every letter of the table is one UTF-16 unit, so a surrogate pair never matches it and is
    // copied as it stands.
    static const QString accented = QStringLiteral("ąćęłńóśźżĄĆĘŁŃÓŚŹŻ");
    static const QString plain = QStringLiteral("acelnoszzACELNOSZZ");
    QString folded = text;
    for (QChar &unit : folded) {
        const qsizetype at = accented.indexOf(unit);
        if (at >= 0)
            unit = plain.at(at);
    }
    return folded.toLower();
}

bool searchMatches(const QString &query, const QString &text, const std::optional<QString> &number)
{
    const QString q = foldForSearch(query.trimmed());
    if (q.isEmpty())
        return false;
    if (foldForSearch(text).contains(q))
        return true;
    const QString digits = dialable(q);
    return number && !digits.isEmpty() && dialable(*number).contains(digits);
}

HighlightedText highlightMatch(const QString &text, const QString &query)
{
    const QString q = foldForSearch(query.trimmed());
    if (q.isEmpty())
        return {text, {}, {}};
    const QString folded = foldForSearch(text);
    const qsizetype at = folded.indexOf(q);
    // An index into a folded text of another length would not point at the same letters.
    if (at < 0 || folded.size() != text.size())
        return {text, {}, {}};
    return {text.left(at), text.mid(at, q.size()), text.mid(at + q.size())};
}

} // namespace halvestra
