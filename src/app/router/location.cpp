/*
 * Splits a location text into its path and query items, and matches paths against patterns.
 * Splitting comes before percent-decoding, so an encoded separator stays part of its value. The
 * parsed path stays encoded; matchPathPattern decodes just the parameters it returns.
 */
#include "app/router/location.h"

#include <QUrl>

namespace halvestra {

namespace {

QString decodeComponent(QStringView text)
{
    QString plus = text.toString();
    // Done before the decoding, so that a+b%2Bc gives "a b+c" and the encoded plus survives.
    plus.replace(QLatin1Char('+'), QLatin1Char(' '));
    return QUrl::fromPercentEncoding(plus.toUtf8());
}

QList<QStringView> segmentsOf(QStringView path)
{
    if (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    QList<QStringView> out;
    if (path.startsWith(QLatin1Char('/')))
        path = path.mid(1);
    // Splitting an empty text would give one empty segment, but "/" must have none.
    if (path.isEmpty())
        return out;
    for (QStringView part : path.split(QLatin1Char('/')))
        out.append(part);
    return out;
}

} // namespace

QString ParsedLocation::queryValue(const QString &name) const
{
    // The first of several equal names wins. A missing name and an empty value look alike here;
    // hasQueryValue tells them apart.
    for (const auto &item : queryItems)
        if (item.first == name)
            return item.second;
    return {};
}

bool ParsedLocation::hasQueryValue(const QString &name) const
{
    for (const auto &item : queryItems)
        if (item.first == name)
            return true;
    return false;
}

ParsedLocation parseLocation(const QString &location)
{
    ParsedLocation out;
    QString text = location;
    // The fragment goes first, so a "?" inside it does not start a query.
    const qsizetype hash = text.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        text.truncate(hash);
    const qsizetype mark = text.indexOf(QLatin1Char('?'));
    out.path = mark >= 0 ? text.left(mark) : text;
    if (out.path.isEmpty() || !out.path.startsWith(QLatin1Char('/')))
        out.path.prepend(QLatin1Char('/'));
    if (mark < 0)
        return out;
    out.query = text.mid(mark + 1);
    for (QStringView pair : QStringView(out.query).split(QLatin1Char('&'))) {
        if (pair.isEmpty())
            continue;
        // Only the first "=" splits: c=x=y gives the name c and the value "x=y".
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        if (eq < 0)
            out.queryItems.append({decodeComponent(pair), QString()});
        else
            out.queryItems.append(
                {decodeComponent(pair.left(eq)), decodeComponent(pair.mid(eq + 1))});
    }
    return out;
}

std::optional<QHash<QString, QString>> matchPathPattern(QStringView pattern, QStringView path)
{
    const QList<QStringView> want = segmentsOf(pattern);
    const QList<QStringView> have = segmentsOf(path);
    if (want.size() != have.size())
        return std::nullopt;
    QHash<QString, QString> params;
    for (qsizetype i = 0; i < want.size(); ++i) {
        if (want[i].startsWith(QLatin1Char(':'))) {
            // "/chat/c//" still ends in an empty segment after one slash is dropped, so it does
            // not match "/chat/c/:id".
            if (have[i].isEmpty())
                return std::nullopt;
            // A plus stays a plus here, unlike in the query.
            params.insert(want[i].mid(1).toString(), QUrl::fromPercentEncoding(have[i].toUtf8()));
        } else if (want[i] != have[i]) {
            return std::nullopt;
        }
    }
    return params;
}

} // namespace halvestra
