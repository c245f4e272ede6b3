#pragma once

#include "platform/lifecycle/app_lifecycle.h"
#include "runtime/providers/controller.h"
#include "runtime/providers/provider_container.h"

#include <memory>
#include <optional>

namespace halvestra {

// True while the application is in front: resumed or inactive, and before the toolkit has
// reported any state. Every collaboration poll and retry waits for it.
class AppForeground : public StateController<bool>
{
    Q_OBJECT
public:
    explicit AppForeground(std::shared_ptr<AppLifecycle> lifecycle);
    void didChangeAppLifecycleState(AppLifecycleState state);

private:
    std::shared_ptr<AppLifecycle> m_lifecycle;
};

bool isForeground(std::optional<AppLifecycleState> state);

extern const ControllerProvider<AppForeground> appForegroundProvider;

} // namespace halvestra
