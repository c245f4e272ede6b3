#pragma once

#include "runtime/providers/provider_container.h"

#include <QCoroTask>

#include <memory>

namespace halvestra {

class RuntimePermissions;

enum class CameraAccess { granted, denied };

// Whether this app may use the camera.
class CameraPermission
{
public:
    virtual ~CameraPermission();
    virtual QCoro::Task<CameraAccess> request() = 0;
};

// On phones the runtime-permission service is asked ("granted" and "limited" allow); desktops
// answer granted at once, their system asks by itself when the camera opens.
class PlatformCameraPermission final : public CameraPermission
{
public:
    PlatformCameraPermission(bool asksSystem, std::shared_ptr<RuntimePermissions> permissions);
    bool asksSystem() const { return m_asksSystem; }
    QCoro::Task<CameraAccess> request() override;

private:
    bool m_asksSystem;
    std::shared_ptr<RuntimePermissions> m_permissions;
};

extern const Provider<std::shared_ptr<CameraPermission>> cameraPermissionProvider;

} // namespace halvestra
