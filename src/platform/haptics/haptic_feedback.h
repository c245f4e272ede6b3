#pragma once

#include "runtime/providers/provider_container.h"

#include <memory>

namespace halvestra {

enum class HapticImpact { heavy, medium, light };

// The device's haptic feedback: impacts of three strengths and the selection click.
class HapticFeedback
{
public:
    virtual ~HapticFeedback();
    virtual void impact(HapticImpact strength) = 0;
    virtual void selectionClick() = 0;
};

// A computer has no haptic hardware: every request is accepted and has no effect.
class NoHapticFeedback final : public HapticFeedback
{
public:
    void impact(HapticImpact) override {}
    void selectionClick() override {}
};

extern const Provider<std::shared_ptr<HapticFeedback>> hapticFeedbackProvider;

} // namespace halvestra
