#pragma once

#include <QString>

#include <chrono>

namespace halvestra {

// A voice note's time as "m:ss": whole minutes unpadded, whole seconds (truncated) in two digits.
QString formatVoiceTime(std::chrono::milliseconds duration);

} // namespace halvestra
