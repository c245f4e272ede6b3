#include "platform/permissions/runtime_permissions.h"

namespace halvestra {

RuntimePermissions::~RuntimePermissions() = default;

QCoro::Task<PermissionStatus> SessionRuntimePermissions::request(RuntimePermission)
{
    co_return PermissionStatus::granted;
}

const Provider<std::shared_ptr<RuntimePermissions>> runtimePermissionsProvider([](Ref &) {
    return std::shared_ptr<RuntimePermissions>(std::make_shared<SessionRuntimePermissions>());
});

} // namespace halvestra
