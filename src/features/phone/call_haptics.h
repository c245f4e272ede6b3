#pragma once

#include "runtime/providers/provider_container.h"

#include <memory>

namespace halvestra {

class HapticFeedback;

// The call steps that play a haptic pattern.
enum class CallHaptic {
    connected, // a call is established
    ended,     // a call ends without error
    failed,    // a call ends with an error
    changed,   // hold or resume, a transfer accepted, a merge done
    key,       // a DTMF key is sent
};

class CallHaptics
{
public:
    virtual ~CallHaptics();
    virtual void play(CallHaptic haptic) = 0;
};

// The patterns over the device's haptic feedback: connected one heavy impact, ended one medium,
// failed a heavy one and a second heavy one 140 ms later, changed one light, key the selection
// click. Nothing waits for the second impact.
class SystemCallHaptics final : public CallHaptics
{
public:
    explicit SystemCallHaptics(std::shared_ptr<HapticFeedback> feedback);
    void play(CallHaptic haptic) override;

private:
    std::shared_ptr<HapticFeedback> m_feedback;
};

extern const Provider<std::shared_ptr<CallHaptics>> callHapticsProvider;

} // namespace halvestra
