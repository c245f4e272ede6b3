#pragma once

#include <QString>

#include <optional>

namespace halvestra {

// The one form in which typed text is compared with names: the Polish letters with diacritics
// become their plain letters, then everything is lower-cased. So "Łódź" folds to "lodz".
QString foldForSearch(const QString &text);

// Whether a typed query finds a text: the folded, trimmed query inside the folded text, or, when a
// number is given, the query's digits (and "+") inside the number's digits (and "+"). A blank
// query finds nothing.
bool searchMatches(const QString &query, const QString &text,
                   const std::optional<QString> &number = std::nullopt);

// One line of text cut around the first match of the query: before + match + after is the text.
// Without a match (or when folding changed the text's length, so the folded index would not fit
// the text) everything is in `before`.
struct HighlightedText
{
    QString before;
    QString match;
    QString after;

    bool operator==(const HighlightedText &) const = default;
};
HighlightedText highlightMatch(const QString &text, const QString &query);

} // namespace halvestra
