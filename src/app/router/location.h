#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringView>

#include <optional>

namespace halvestra {

// A location split into its path and its query ("/files/space/7?folder=3").
struct ParsedLocation
{
    QString path;
    QString query; // the text after "?", without it; empty when there is none
    QList<QPair<QString, QString>> queryItems;

    QString queryValue(const QString &name) const;
    bool hasQueryValue(const QString &name) const;
};

ParsedLocation parseLocation(const QString &location);

// Matches a path against a pattern such as "/chat/c/:id/thread/:rootId". Segments must match
// exactly in number; a parameter takes one whole, non-empty segment (percent-decoded). A single
// trailing slash on the path is ignored.
std::optional<QHash<QString, QString>> matchPathPattern(QStringView pattern, QStringView path);

} // namespace halvestra
