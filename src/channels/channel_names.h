#pragma once

namespace halvestra {

inline constexpr auto desktopChannelName = "io.tamor.halvestra/desktop";
inline constexpr auto updatesChannelName = "io.tamor.halvestra/updates";
// Phone layouts only: what the native call UI cannot say.
inline constexpr auto callUiChannelName = "io.tamor.halvestra/call_ui";
// Android only: what the lock-screen service answers (keeping the screen on during video).
inline constexpr auto lockScreenChannelName = "io.tamor.halvestra/lock_screen";
// The app-link service's own channel, as each platform service has its own.
inline constexpr auto appLinksChannelName = "io.tamor.halvestra/app_links";

} // namespace halvestra
