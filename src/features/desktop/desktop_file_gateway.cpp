/*
 * Picks the file gateway by platform: on a computer one that opens files through the desktop
 * system, elsewhere the plain IO gateway.
 */
#include "features/desktop/desktop_file_gateway.h"

#include "features/desktop/desktop_system.h"
#include "runtime/platform_capabilities.h"

namespace halvestra {

DesktopFileGateway::DesktopFileGateway(std::shared_ptr<DesktopSystem> system)
    : IoFileGateway(true)
    , m_system(std::move(system))
{}

QCoro::Task<bool> DesktopFileGateway::open(QString path, QString)
{
    // The copy lives in the coroutine frame, so the system outlives the wait even if this gateway
    // is destroyed.
    const std::shared_ptr<DesktopSystem> system = m_system;
    auto opening = system->openFile(path);
    co_return co_await std::move(opening);
}

ProviderOverride fileGatewayOfThisSystem()
{
    return fileGatewayProvider.overrideWith([](Ref &ref) -> std::shared_ptr<FileGateway> {
        if (ref.watch(platformCapabilitiesProvider).isDesktop())
            return std::make_shared<DesktopFileGateway>(ref.watch(desktopSystemProvider));
        return std::make_shared<IoFileGateway>(false);
    });
}

} // namespace halvestra
