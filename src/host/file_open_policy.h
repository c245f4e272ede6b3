#pragma once

#include <QString>

#include <optional>

namespace halvestra {

// What may be handed to the desktop's opener: an existing regular file that is no program,
// script or launcher, as one absolute canonical path (links resolved, so it starts with "/" and
// can never be read as an option). Anything else gives nullopt.
std::optional<QString> openableFile(const QString &path);

} // namespace halvestra
