#pragma once

#include <QPalette>

namespace halvestra {

struct PbxTheme;

// The toolkit's colour roles filled from the theme's tokens, so that no page, list, scroll area
// or standard control falls back to the platform's own colours: pages and windows take
// `background`, fields `surface`, text `text`, selections `primarySoft`.
QPalette pbxPalette(const PbxTheme &theme);

} // namespace halvestra
