/*
 * Decides where uploads and downloads live and turns ids and names into parts of a path. An id or
 * a name is reduced to a single path segment while a path is built; insideOwnFolders then judges a
 * finished path by where it really leads. Nothing here creates or changes a file.
 */
#include "features/files/file_places.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace halvestra {

namespace {

constexpr qsizetype maxNameBytes = 250;

bool isDotName(const QString &name)
{
    return name == u"." || name == u"..";
}

// The folder's real place when it exists, else its cleaned absolute path.
QString resolved(const QString &folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) : canonical;
}

bool within(const QString &path, const QString &folder)
{
    // The added slash keeps out a sibling such as "collab-uploads-old"; the folder itself does not
    // count as inside either.
    return path.startsWith(folder + u'/');
}

} // namespace

QString uploadsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/collab-uploads");
}

QString downloadsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
           QStringLiteral("/collab-downloads");
}

QString downloadFolderName(const QString &nodeId, qint64 version)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9._-]+$"));
    const QString segment =
        plain.match(nodeId).hasMatch() && !isDotName(nodeId)
            ? nodeId
            : QString::fromLatin1(
                  QCryptographicHash::hash(nodeId.toUtf8(), QCryptographicHash::Sha256).toHex());
    // Node "a1" at version 3 gives "a1-3", so a new version does not land in the old one's folder.
    return segment + u'-' + QString::number(version);
}

QString safeFileName(const QString &name)
{
    QString cleaned;
    cleaned.reserve(name.size());
    for (const QChar c : name) {
        if (c == u'/' || c == u'\\')
            cleaned.append(u'_');
        else if (c.category() != QChar::Other_Control)
            cleaned.append(c);
    }
    // Tested after the cleaning, as dropping control characters can leave nothing or a bare dot
    // name.
    if (cleaned.isEmpty() || isDotName(cleaned))
        return QStringLiteral("file");
    // Cut at a character boundary, a surrogate pair counting as one character.
    while (cleaned.toUtf8().size() > maxNameBytes) {
        cleaned.chop(1);
        if (!cleaned.isEmpty() && cleaned.back().isHighSurrogate())
            cleaned.chop(1);
    }
    return cleaned;
}

bool insideOwnFolders(const QString &path)
{
    const QFileInfo entry(path);
    const QString cleaned = QDir::cleanPath(entry.absoluteFilePath());
    // The deepest existing folder above the entry, with its links resolved.
    QString parent = QFileInfo(cleaned).path();
    QString rest = QFileInfo(cleaned).fileName();
    while (!QFileInfo::exists(parent) && parent != u"/") {
        // For /a/b/c.part with only /a existing, one pass gives the parent "/a" and the rest
        // "b/c.part".
        rest = QFileInfo(parent).fileName() + u'/' + rest;
        parent = QFileInfo(parent).path();
    }
    const QString real = resolved(parent) + u'/' + rest;
    // Both sides are resolved the same way, so a link above the app's folders does not make their
    // entries look foreign.
    return within(real, resolved(uploadsFolder())) || within(real, resolved(downloadsFolder()));
}

} // namespace halvestra
