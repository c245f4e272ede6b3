#include "features/files/image_thumbnail.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

namespace halvestra {

namespace {

constexpr qint64 maxFileBytes = 40LL * 1024 * 1024;
constexpr qint64 maxPixelBytes = 128LL * 1024 * 1024;
constexpr qsizetype maxThumbnailBytes = 65536;

std::optional<QByteArray> firstSmallEnough(const QImage &image)
{
    for (const int quality : {75, 60, 45}) {
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(quality);
        if (writer.write(image) && jpeg.size() <= maxThumbnailBytes)
            return jpeg;
    }
    return std::nullopt;
}

} // namespace

std::optional<QByteArray> imageThumbnail(const QString &path)
{
    if (QFileInfo(path).size() > maxFileBytes)
        return std::nullopt;
    QImageReader reader(path);
    // The declared size decides before a pixel is decoded: a small file may declare a huge
    // picture. The reader's own limit backs this for formats that declare no size.
    reader.setAllocationLimit(int(maxPixelBytes / (1024 * 1024)));
    const QSize declared = reader.size();
    if (declared.isValid() && qint64(declared.width()) * declared.height() * 4 > maxPixelBytes)
        return std::nullopt;
    const QImage frame = reader.read();
    if (frame.isNull())
        return std::nullopt;
    const QImage full = frame.convertToFormat(QImage::Format_RGB32);
    if (auto jpeg = firstSmallEnough(full))
        return jpeg;
    const int halfWidth = full.width() / 2;
    if (halfWidth < 1)
        return std::nullopt;
    return firstSmallEnough(full.scaledToWidth(halfWidth, Qt::SmoothTransformation));
}

} // namespace halvestra
