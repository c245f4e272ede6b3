#pragma once

#include "design/pbx_icon.h"

// The Lucide glyphs of the call screens that the shared icon set does not name.
namespace halvestra::call_glyph {

inline constexpr char32_t backspace = 0xE0AE; // delete
inline constexpr char32_t headphones = 0xE0F1;
inline constexpr char32_t keypad = 0xE0E9; // grid-3x3
inline constexpr char32_t micOff = 0xE119;
inline constexpr char32_t minimise = 0xE11B; // minimize-2
inline constexpr char32_t pause = 0xE12E;
inline constexpr char32_t play = 0xE13C;
inline constexpr char32_t transfer = 0xE417; // arrow-right-left
inline constexpr char32_t userPlus = 0xE1A2;
inline constexpr char32_t video = 0xE1A5;
inline constexpr char32_t volume = 0xE1AB; // volume-2

// The Mute control shows the plain microphone until the microphone is muted.
inline constexpr char32_t mute(bool muted)
{
    return muted ? micOff : lucide::mic;
}
// The Hold control shows pause until the call is held, then play (resume).
inline constexpr char32_t hold(bool held)
{
    return held ? play : pause;
}

} // namespace halvestra::call_glyph
