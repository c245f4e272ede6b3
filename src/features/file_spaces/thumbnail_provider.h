#pragma once

#include "runtime/providers/future_provider.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace halvestra {

using ThumbnailBytes = std::optional<QByteArray>;

// A node's JPEG thumbnail by node id; none without a files client. Fetched once and kept for
// 300 s on the app clock even when nobody watches, then freed once unwatched; a failed fetch
// stays until the entry is made again.
extern const ControllerFamily<FutureController<ThumbnailBytes>, QString> thumbnailProvider;

} // namespace halvestra
