#pragma once

namespace halvestra {

// Light or dark: what a theme is built for and what the desktop may prefer.
enum class PbxBrightness { light, dark };

} // namespace halvestra
