/*
 * Turns the runtime camera permission into an awaitable yes or no, and supplies a settings opener
 * that does nothing.
 */
#include "features/connect/camera_access.h"

#include "platform/permissions/runtime_permissions.h"

namespace halvestra {

const Provider<CameraAccess> cameraAccessProvider([](Ref &ref) -> CameraAccess {
    const std::shared_ptr<RuntimePermissions> permissions = ref.watch(runtimePermissionsProvider);
    return [permissions]() -> QCoro::Task<bool> {
        // Captures live in the closure, not in the coroutine frame: permissions is used only
        // before the suspension, status after it.
        auto asking = permissions->request(RuntimePermission::camera);
        const PermissionStatus status = co_await std::move(asking);
        co_return status == PermissionStatus::granted || status == PermissionStatus::limited;
    };
});

const Provider<AppSettingsOpener> appSettingsOpenerProvider([](Ref &) -> AppSettingsOpener {
    return [] {};
});

} // namespace halvestra
