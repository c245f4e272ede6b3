/*
 * Provides haptics that do nothing, so callers need no check for hardware.
 */
#include "platform/haptics/haptic_feedback.h"

namespace halvestra {

HapticFeedback::~HapticFeedback() = default;

const Provider<std::shared_ptr<HapticFeedback>> hapticFeedbackProvider(
    [](Ref &) -> std::shared_ptr<HapticFeedback> { return std::make_shared<NoHapticFeedback>(); });

} // namespace halvestra
