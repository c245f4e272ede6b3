#include "runtime/text/search_folding.h"

namespace halvestra {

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

} // namespace halvestra
