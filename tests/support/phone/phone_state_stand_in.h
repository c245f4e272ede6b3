#pragma once

#include "features/phone/phone_controller.h"

// The phone controller for view tests: its state is set by hand and start() only counts.
// Everything it is wired to is inert (no engine, no call UI, no network pulses).
class PhoneStateStandIn final : public halvestra::PhoneController
{
    Q_OBJECT
public:
    explicit PhoneStateStandIn(halvestra::ProviderContainer &container);

    void set(halvestra::PhoneState state) { setState(std::move(state)); }
    QCoro::Task<void> start(std::optional<halvestra::PhoneError> showing = std::nullopt) override;

    int starts = 0;

    // Replaces phoneControllerProvider with a stand-in.
    static halvestra::ProviderOverride provider();
};
