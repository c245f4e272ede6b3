/*
 * Answers whether the camera may be used, through one class that the provider tells whether the
 * system must be asked.
 */
#include "features/phone/camera_permission.h"

#include "platform/permissions/runtime_permissions.h"
#include "runtime/platform_capabilities.h"

namespace halvestra {

CameraPermission::~CameraPermission() = default;

PlatformCameraPermission::PlatformCameraPermission(bool asksSystem,
                                                   std::shared_ptr<RuntimePermissions> permissions)
    : m_asksSystem(asksSystem)
    , m_permissions(std::move(permissions))
{}

QCoro::Task<CameraAccess> PlatformCameraPermission::request()
{
    // A missing permission service also counts as granted, even on a phone.
    if (!m_asksSystem || !m_permissions)
        co_return CameraAccess::granted;
    // The local copy keeps the service alive through the wait; after it only locals are used, so
    // the answer does not depend on this object still existing.
    const auto permissions = m_permissions;
    auto asking = permissions->request(RuntimePermission::camera);
    const PermissionStatus status = co_await std::move(asking);
    const bool allowed = status == PermissionStatus::granted || status == PermissionStatus::limited;
    co_return allowed ? CameraAccess::granted : CameraAccess::denied;
}

const Provider<std::shared_ptr<CameraPermission>> cameraPermissionProvider(
    [](Ref &ref) -> std::shared_ptr<CameraPermission> {
        const bool mobile = ref.watch(platformCapabilitiesProvider).isMobile();
        return std::make_shared<PlatformCameraPermission>(mobile,
                                                          ref.watch(runtimePermissionsProvider));
    },
    {false, "cameraPermission"});

} // namespace halvestra
