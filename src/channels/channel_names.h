#pragma once

namespace halvestra {

inline constexpr auto desktopChannelName = "io.tamor.halvestra/desktop";
inline constexpr auto updatesChannelName = "io.tamor.halvestra/updates";

} // namespace halvestra
