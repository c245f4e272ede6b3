#pragma once

#include "runtime/providers/provider_container.h"

#include <QCoroTask>

#include <memory>

namespace halvestra {

enum class RuntimePermission { microphone, camera };

enum class PermissionStatus {
    denied,
    granted,
    restricted,
    limited,
    permanentlyDenied,
    provisional
};

// The phone's runtime permissions: asks the user when the system has not decided yet.
class RuntimePermissions
{
public:
    virtual ~RuntimePermissions();
    virtual QCoro::Task<PermissionStatus> request(RuntimePermission permission) = 0;
};

// A Linux session asks no runtime permission: its devices are the user's, so every request is
// granted. A device that is missing or busy fails later, when it is opened.
class SessionRuntimePermissions final : public RuntimePermissions
{
public:
    QCoro::Task<PermissionStatus> request(RuntimePermission permission) override;
};

extern const Provider<std::shared_ptr<RuntimePermissions>> runtimePermissionsProvider;

} // namespace halvestra
