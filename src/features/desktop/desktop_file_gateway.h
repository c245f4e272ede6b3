#pragma once

#include "features/files/io_file_gateway.h"

#include <memory>

namespace halvestra {

class DesktopSystem;

// The computer's file gateway: picked files are copied (the user's file stays where it is) and
// downloaded files open through the desktop system, which refuses programs.
class DesktopFileGateway final : public IoFileGateway
{
public:
    explicit DesktopFileGateway(std::shared_ptr<DesktopSystem> system);

    QCoro::Task<bool> open(QString path, QString mime) override;

private:
    std::shared_ptr<DesktopSystem> m_system;
};

// The file gateway as the app's container is made with it: the desktop one on a computer, the
// moving one on a phone.
ProviderOverride fileGatewayOfThisSystem();

} // namespace halvestra
