/*
 * Maps each call step to impacts or a click on the shared haptic feedback, which the provider
 * supplies. Only the failed pattern needs a timer, so play() returns without waiting.
 */
#include "features/phone/call_haptics.h"

#include "platform/haptics/haptic_feedback.h"

#include <QTimer>

#include <chrono>

namespace halvestra {

CallHaptics::~CallHaptics() = default;

SystemCallHaptics::SystemCallHaptics(std::shared_ptr<HapticFeedback> feedback)
    : m_feedback(std::move(feedback))
{}

void SystemCallHaptics::play(CallHaptic haptic)
{
    using namespace std::chrono_literals;
    switch (haptic) {
    case CallHaptic::connected:
        m_feedback->impact(HapticImpact::heavy);
        return;
    case CallHaptic::ended:
        m_feedback->impact(HapticImpact::medium);
        return;
    case CallHaptic::failed:
        // The first impact plays at once and the second comes from this thread's event loop. The
        // lambda holds its own reference to the feedback, so the second impact still plays if this
        // object is destroyed in between.
        m_feedback->impact(HapticImpact::heavy);
        // A precise timer: a coarse one may fire a few milliseconds early.
        QTimer::singleShot(140ms, Qt::PreciseTimer,
                           [feedback = m_feedback] { feedback->impact(HapticImpact::heavy); });
        return;
    case CallHaptic::changed:
        m_feedback->impact(HapticImpact::light);
        return;
    case CallHaptic::key:
        m_feedback->selectionClick();
        return;
    }
}

const Provider<std::shared_ptr<CallHaptics>> callHapticsProvider([](Ref &ref) {
    return std::shared_ptr<CallHaptics>(
        std::make_shared<SystemCallHaptics>(ref.watch(hapticFeedbackProvider)));
});

} // namespace halvestra
