#pragma once

namespace halvestra {

inline constexpr auto desktopChannelName = "io.tamor.halvestra/desktop";
inline constexpr auto updatesChannelName = "io.tamor.halvestra/updates";
// Phone layouts only: what the native call UI cannot say.
inline constexpr auto callUiChannelName = "io.tamor.halvestra/call_ui";
// The app-link service's own channel, as each platform service has its own.
inline constexpr auto appLinksChannelName = "io.tamor.halvestra/app_links";

} // namespace halvestra
