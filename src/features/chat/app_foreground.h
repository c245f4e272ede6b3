#pragma once

#include "runtime/providers/controller.h"
#include "runtime/providers/provider_container.h"

#include <Qt>

namespace halvestra {

// Whether the app is in front: true while the application is active or inactive (and before
// the system has said anything), false while it is hidden or suspended. It gates polling and
// re-reads that should happen when the user comes back.
class AppForeground : public StateController<bool>
{
    Q_OBJECT
public:
    explicit AppForeground(QObject *parent = nullptr);

    static bool isForeground(Qt::ApplicationState state);
    // Takes the application's new state (the system's lifecycle callback).
    void lifecycleChanged(Qt::ApplicationState state) { setState(isForeground(state)); }
};

extern const ControllerProvider<AppForeground> appForegroundProvider;

} // namespace halvestra
