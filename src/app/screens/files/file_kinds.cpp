/*
 * Derives a file's short label from its name and its icon from its MIME type, independently of
 * each other, so the two may disagree.
 */
#include "app/screens/files/file_kinds.h"

#include "app/screens/files/file_glyphs.h"
#include "design/pbx_icon.h"

namespace halvestra {

std::optional<QString> fileKindLabel(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    // A missing dot gives -1 and a leading one 0, so one test covers both. The last dot counts:
    // "archive.tar.gz" gives "GZ", and "notes.backup" gives none, as six characters are too many.
    if (dot <= 0 || dot == name.size() - 1)
        return std::nullopt;
    const QString extension = name.mid(dot + 1);
    if (extension.size() > 5)
        return std::nullopt;
    return extension.toUpper();
}

FileIcon fileIconFor(const std::optional<QString> &mime, bool folder)
{
    if (folder)
        return FileIcon::folder;
    const QString type = mime.value_or(QString());
    if (type.startsWith(u"image/"))
        return FileIcon::image;
    if (type.startsWith(u"audio/"))
        return FileIcon::audio;
    if (type.startsWith(u"video/"))
        return FileIcon::video;
    // Must stay ahead of the "text/" test below, or "text/csv" would get the document icon.
    if (type.contains(u"spreadsheet") || type.contains(u"ms-excel") || type == u"text/csv")
        return FileIcon::spreadsheet;
    if (type.contains(u"zip") || type.contains(u"compressed"))
        return FileIcon::archive;
    if (type == u"application/pdf" || type.startsWith(u"text/") || type.contains(u"word") ||
        type.contains(u"presentation"))
        return FileIcon::textDocument;
    return FileIcon::genericFile;
}

char32_t fileIconGlyph(FileIcon icon)
{
    // There is no default case, so a compiler can warn when a new icon lacks its glyph.
    switch (icon) {
    case FileIcon::folder:
        return lucide::folder;
    case FileIcon::image:
        return lucide::image;
    case FileIcon::audio:
        return lucide::music;
    case FileIcon::video:
        return lucide::video;
    case FileIcon::spreadsheet:
        return lucide::fileSpreadsheet;
    case FileIcon::archive:
        return lucide::fileArchive;
    case FileIcon::textDocument:
        return lucide::fileText;
    case FileIcon::genericFile:
        break;
    }
    return lucide::file;
}

} // namespace halvestra
