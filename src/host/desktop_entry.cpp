/*
 * Writes and reads the part of the desktop entry format that the host needs. A command passes two
 * separate layers: desktopExecArgument() quotes it for the Exec command line, then
 * desktopEntryText() escapes the result as a string value. readDesktopEntryKey() undoes only the
 * second layer. Key names are written as given, so callers must pass plain ones.
 */
#include "host/desktop_entry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace halvestra {

namespace {

const QString group = QStringLiteral("[Desktop Entry]");

bool isReserved(QChar c)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    return reserved.contains(c);
}

QString escapeString(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        case u'\t':
            out += QStringLiteral("\\t");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString unescapeString(const QString &value)
{
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept.
        if (value[i] != u'\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (value[++i].unicode()) {
        case u'n':
            out += u'\n';
            break;
        case u't':
            out += u'\t';
            break;
        case u'r':
            out += u'\r';
            break;
        case u's':
            out += u' ';
            break;
        // Turns a double backslash into one; an unknown escape loses its backslash, so "\q" reads
        // as "q".
        default:
            out += value[i];
        }
    }
    return out;
}

} // namespace

QString desktopExecArgument(const QString &argument)
{
    QString out;
    // An empty argument has to appear as a pair of quotes, or it would vanish from the command
    // line.
    bool quote = argument.isEmpty();
    for (const QChar c : argument) {
        quote = quote || isReserved(c);
        // Doubled with or without quotes: "100%" gives a bare "100%%", as the percent sign is not
        // among the reserved characters.
        if (c == u'%')
            out += u'%';
        out += c;
    }
    if (!quote)
        return out;
    QString quoted = QStringLiteral("\"");
    // These four keep a meaning inside double quotes. "a$b" becomes "a\$b" within its quotes, and
    // escapeString() later doubles that backslash in the file.
    for (const QChar c : out) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    return quoted + u'"';
}

QByteArray desktopEntryText(const QList<QPair<QString, QString>> &keys)
{
    QString text = group + u'\n';
    for (const auto &[key, value] : keys)
        text += key + u'=' + escapeString(value) + u'\n';
    return text.toUtf8();
}

bool writeDesktopEntry(const QString &path, const QList<QPair<QString, QString>> &keys)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The result needs no test here: after a failed write commit() returns false and leaves an
    // existing file untouched.
    file.write(desktopEntryText(keys));
    return file.commit();
}

QString readDesktopEntryKey(const QString &path, const QString &key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    bool inGroup = false;
    // With the equals sign included, "Name" does not match a line such as "Name[de]=".
    const QString prefix = key + u'=';
    QString value;
    for (const QByteArray &raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        // A header opens or ends the wanted group, so a key of the same name in another group is
        // passed over. Of repeated keys the last wins.
        if (line.startsWith(u'['))
            inGroup = line == group;
        else if (inGroup && line.startsWith(prefix))
            value = unescapeString(line.mid(prefix.size()));
    }
    return value;
}

} // namespace halvestra
