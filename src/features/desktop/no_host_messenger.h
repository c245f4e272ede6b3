#pragma once

namespace halvestra {

class BinaryMessenger;

// The messenger of a run without a native host: every message is answered "no handler" on a
// later turn, never inside send(), so each call fails as a missing service would.
BinaryMessenger &noHostMessenger();

} // namespace halvestra
