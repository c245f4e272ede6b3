#pragma once

#include "platform/lifecycle/app_lifecycle.h"

// A lifecycle the test reports by hand; unknown until the first report.
class ScriptedLifecycle final : public halvestra::AppLifecycle
{
    Q_OBJECT
public:
    std::optional<halvestra::AppLifecycleState> current;

    std::optional<halvestra::AppLifecycleState> state() const override { return current; }
    void report(halvestra::AppLifecycleState state)
    {
        current = state;
        Q_EMIT stateChanged(state);
    }
};
