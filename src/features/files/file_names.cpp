/*
 * Works on names as plain text, without looking at the disk. Both functions split at the last dot
 * but differ on a leading one: the type lookup takes what follows it as an extension, while the
 * numbering treats such a name as having none.
 */
#include "features/files/file_names.h"

#include <QHash>

namespace halvestra {

QString mimeTypeForName(const QString &name)
{
    // Built on the first call and shared by later ones. Keys must be lower case, because the
    // lookup lowers the extension first.
    static const QHash<QString, QString> byExtension{
        {QStringLiteral("jpg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("jpeg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("png"), QStringLiteral("image/png")},
        {QStringLiteral("gif"), QStringLiteral("image/gif")},
        {QStringLiteral("webp"), QStringLiteral("image/webp")},
        {QStringLiteral("heic"), QStringLiteral("image/heic")},
        {QStringLiteral("pdf"), QStringLiteral("application/pdf")},
        {QStringLiteral("doc"), QStringLiteral("application/msword")},
        {QStringLiteral("docx"),
         QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document")},
        {QStringLiteral("xls"), QStringLiteral("application/vnd.ms-excel")},
        {QStringLiteral("xlsx"),
         QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet")},
        {QStringLiteral("ppt"), QStringLiteral("application/vnd.ms-powerpoint")},
        {QStringLiteral("pptx"),
         QStringLiteral(
             "application/vnd.openxmlformats-officedocument.presentationml.presentation")},
        {QStringLiteral("txt"), QStringLiteral("text/plain")},
        {QStringLiteral("csv"), QStringLiteral("text/csv")},
        {QStringLiteral("zip"), QStringLiteral("application/zip")},
        {QStringLiteral("mp3"), QStringLiteral("audio/mpeg")},
        {QStringLiteral("wav"), QStringLiteral("audio/wav")},
        {QStringLiteral("m4a"), QStringLiteral("audio/mp4")},
        {QStringLiteral("mp4"), QStringLiteral("video/mp4")},
        {QStringLiteral("mov"), QStringLiteral("video/quicktime")},
    };
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return QStringLiteral("application/octet-stream");
    // "Scan.PDF" looks up "pdf"; a name that ends in a dot looks up an empty text, which is no key
    // and takes the fallback.
    return byExtension.value(name.mid(dot + 1).toLower(),
                             QStringLiteral("application/octet-stream"));
}

QString uniqueFileName(const QString &name, int i)
{
    if (i == 0)
        return name;
    const QString counter = QStringLiteral(" (%1)").arg(i);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0)
        return name + counter;
    // "archive.tar.gz" with i = 2 splits at index 11 and gives "archive.tar (2).gz": the counter
    // goes before the last extension, not before the whole chain.
    return name.left(dot) + counter + name.mid(dot);
}

} // namespace halvestra
