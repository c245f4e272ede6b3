#pragma once

namespace halvestra {

// Registers the design system's embedded fonts and images. The design layer is a static library,
// whose resource registration the linker would otherwise drop; safe to call more than once.
void ensurePbxResources();

} // namespace halvestra
