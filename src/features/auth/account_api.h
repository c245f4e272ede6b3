#pragma once

#include "features/auth/account_models.h"
#include "runtime/providers/provider_container.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace halvestra {

class ApiClient;
class HttpAdapter;
struct PbxLink;

// Before sign-in: reachability, sign-in with number and app password, pairing with a code.
class ConnectApi
{
public:
    explicit ConnectApi(std::shared_ptr<ApiClient> client);

    QCoro::Task<void> checkReachable();
    QCoro::Task<DeviceSession> login(QString number, QString password, DeviceIdentity device,
                                     std::optional<QString> previousAccessToken);
    QCoro::Task<DeviceSession> pair(QString token, DeviceIdentity device,
                                    std::optional<QString> previousAccessToken);

private:
    std::shared_ptr<ApiClient> m_client;
};

// Signed in: session check, sign-out, paired devices, availability.
class AccountApi
{
public:
    explicit AccountApi(std::shared_ptr<ApiClient> client);

    QCoro::Task<std::shared_ptr<const MobileIdentity>> session();
    QCoro::Task<void> logout();
    QCoro::Task<QList<PairedDevice>> devices();
    QCoro::Task<void> revokeDevice(QString id);
    QCoro::Task<void> confirmDevice(QString id);
    QCoro::Task<std::shared_ptr<const MobileIdentity>>
    setAvailability(EmployeeAvailability availability);

private:
    std::shared_ptr<ApiClient> m_client;
};

// The desktop identity of this computer: its descriptive name (PRETTY_HOSTNAME) or else its
// host name, cleaned ("Mac" when empty), the platform and the application version.
QCoro::Task<DeviceIdentity> desktopDeviceIdentity(bool isMacos);

using DeviceIdentitySource = std::function<QCoro::Task<DeviceIdentity>()>;
using ConnectApiFactory = std::function<std::shared_ptr<ConnectApi>(const PbxLink &)>;

// Replaces the link's adapter in every PBX client when set (tests, special transports).
extern const Provider<std::shared_ptr<const HttpAdapter>> httpClientAdapterProvider;
extern const Provider<DeviceIdentitySource> deviceIdentityProvider;
extern const Provider<ConnectApiFactory> connectApiFactoryProvider;

} // namespace halvestra
