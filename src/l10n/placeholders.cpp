/*
 * Copies the text from left to right into a new string, putting a value in place of each known
 * name in braces.
 */
#include "l10n/placeholders.h"

namespace halvestra {

QString fillPlaceholders(QStringView text,
                         std::initializer_list<std::pair<QStringView, QStringView>> values)
{
    QString out;
    out.reserve(text.size() + 16);
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c == u'{') {
            const qsizetype close = text.indexOf(u'}', i + 1);
            // Without a closing brace indexOf gives -1, and the opening brace is copied as
            // ordinary text.
            if (close > i) {
                const QStringView name = text.sliced(i + 1, close - i - 1);
                bool replaced = false;
                for (const auto &[key, value] : values) {
                    if (key == name) {
                        out += value;
                        replaced = true;
                        break;
                    }
                }
                if (replaced) {
                    i = close + 1;
                    continue;
                }
            }
        }
        // After an unknown name just the brace is copied, so "{a{name}" still gets its inner name
        // replaced.
        out += c;
        ++i;
    }
    return out;
}

} // namespace halvestra
