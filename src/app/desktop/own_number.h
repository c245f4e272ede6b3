#pragma once

#include <QString>

#include <optional>

namespace halvestra {

class ProviderContainer;

// The user's own line number as stored (the signed-in identity's primary number); none when not
// signed in.
std::optional<QString> ownNumber(ProviderContainer &container);

} // namespace halvestra
