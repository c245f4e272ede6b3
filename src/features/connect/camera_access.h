#pragma once

#include "runtime/providers/provider_container.h"

#include <QCoroTask>

#include <functional>

namespace halvestra {

// Asks the system for the camera; true only when it is granted.
using CameraAccess = std::function<QCoro::Task<bool>()>;
// Opens the app's page in the system settings, where the camera can be switched on.
using AppSettingsOpener = std::function<void()>;

// Over the runtime permissions: a plain or limited grant counts as granted.
extern const Provider<CameraAccess> cameraAccessProvider;
// A Linux session has no per-app settings page: nothing opens.
extern const Provider<AppSettingsOpener> appSettingsOpenerProvider;

} // namespace halvestra
