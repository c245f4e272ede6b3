#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace halvestra {

// An image file's thumbnail: its first frame as a JPEG at quality 75, 60 or 45, at full size
// and then at half width, the first of at most 65,536 bytes. None for a file over 40 MiB, one
// without a decoder here, or one whose declared size would need more than 128 MiB of pixels
// (checked before anything is decoded). Blocks: run it on a worker.
std::optional<QByteArray> imageThumbnail(const QString &path);

} // namespace halvestra
