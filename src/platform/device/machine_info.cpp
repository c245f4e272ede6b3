#include "platform/device/machine_info.h"

#include <QFile>

namespace halvestra {

QString unquoteShellValue(QStringView value)
{
    QString out;
    enum class Quote { none, single, double_ } quote = Quote::none;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (quote == Quote::single) {
            if (c == u'\'')
                quote = Quote::none;
            else
                out += c;
            continue;
        }
        if (c == u'\\' && i + 1 < value.size()) {
            const QChar next = value.at(i + 1);
            // Inside double quotes only these characters are escaped.
            if (quote == Quote::none || QStringView(u"\"\\$`").contains(next)) {
                out += next;
                ++i;
                continue;
            }
            out += c;
            continue;
        }
        if (quote == Quote::double_) {
            if (c == u'"')
                quote = Quote::none;
            else
                out += c;
            continue;
        }
        if (c == u'"')
            quote = Quote::double_;
        else if (c == u'\'')
            quote = Quote::single;
        else if (c.isSpace() || c == u'#')
            break; // an unquoted blank ends the value; the rest is a comment
        else
            out += c;
    }
    return out;
}

QString prettyHostName(const QString &machineInfoPath)
{
    QFile file(machineInfoPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // The file is a few lines; anything larger is not a machine-info file.
    const QString text = QString::fromUtf8(file.read(64 * 1024));
    static const QLatin1String key("PRETTY_HOSTNAME=");
    QString name;
    for (const QStringView line : QStringView(text).split(u'\n')) {
        const QStringView trimmed = line.trimmed();
        if (trimmed.startsWith(key))
            name = unquoteShellValue(trimmed.mid(key.size())); // the last entry counts
    }
    return name;
}

} // namespace halvestra
