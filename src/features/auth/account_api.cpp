/*
 * Maps the PBX's account endpoints to coroutines that return typed models. ConnectApi serves the
 * steps before sign-in over a client without a token, while AccountApi expects a client that
 * already carries one. Both pass a parser along with each request, so malformed JSON surfaces as
 * an exception from the call and not as a half-filled model. The providers at the end supply this
 * device's identity and build a ConnectApi for a given link.
 */
#include "features/auth/account_api.h"

#include "platform/api/api_client.h"
#include "platform/api/path_segment.h"
#include "platform/device/machine_info.h"
#include "platform/link/pbx_link.h"
#include "runtime/format_exception.h"
#include "runtime/platform_capabilities.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QSysInfo>

namespace halvestra {

namespace {

// Appends the device fields and the optional old token to the credentials already in head. Shared
// by login and pair, whose bodies differ just in what head holds.
OrderedJsonObject signInBody(OrderedJsonObject head, const DeviceIdentity &device,
                             const std::optional<QString> &previousAccessToken)
{
    // QJsonObject does not keep insertion order, so the loop names the keys itself and thereby
    // fixes their order. A field added to DeviceIdentity::toJson is not sent until its key is
    // listed here too.
    const QJsonObject written = device.toJson().toObject();
    for (const char *key : {"deviceName", "platform", "appVersion"})
        head.insert(QString::fromLatin1(key), written.value(QString::fromLatin1(key)));
    // Without an earlier token the key is left out, not sent as null.
    if (previousAccessToken)
        head.insert(QStringLiteral("previousAccessToken"), *previousAccessToken);
    return head;
}

std::shared_ptr<const MobileIdentity> readIdentity(const QJsonValue &json)
{
    return std::make_shared<const MobileIdentity>(MobileIdentity::fromJson(json));
}

// For calls whose success is all that matters: whatever JSON the PBX answers is accepted and
// dropped.
QJsonValue ignoreBody(const QJsonValue &)
{
    return {};
}

QString appVersion()
{
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QStringLiteral("0.1.0") : version;
}

} // namespace

ConnectApi::ConnectApi(std::shared_ptr<ApiClient> client)
    : m_client(std::move(client))
{}

// A JSON object alone could come from some other web server, so a string at webRtcUrl is required
// as well. Its content is not looked at.
QCoro::Task<void> ConnectApi::checkReachable()
{
    co_await m_client->get(QStringLiteral("/v1/runtime"), [](const QJsonValue &json) {
        if (!json.isObject())
            throw FormatException(QStringLiteral("Expected a JSON object."));
        if (!json.toObject().value(QStringLiteral("webRtcUrl")).isString())
            throw FormatException(QStringLiteral("Not a Halvestra runtime response."));
        return true;
    });
}

// Arguments are taken by value because the coroutine can still be suspended when the caller's own
// copies are gone.
QCoro::Task<DeviceSession> ConnectApi::login(QString number, QString password,
                                             DeviceIdentity device,
                                             std::optional<QString> previousAccessToken)
{
    OrderedJsonObject head;
    head.insert(QStringLiteral("number"), number).insert(QStringLiteral("password"), password);
    co_return co_await m_client->post(QStringLiteral("/v1/mobile/login"), DeviceSession::fromJson,
                                      signInBody(head, device, previousAccessToken));
}

QCoro::Task<DeviceSession> ConnectApi::pair(QString token, DeviceIdentity device,
                                            std::optional<QString> previousAccessToken)
{
    OrderedJsonObject head;
    head.insert(QStringLiteral("token"), token);
    co_return co_await m_client->post(QStringLiteral("/v1/mobile/pair"), DeviceSession::fromJson,
                                      signInBody(head, device, previousAccessToken));
}

AccountApi::AccountApi(std::shared_ptr<ApiClient> client)
    : m_client(std::move(client))
{}

QCoro::Task<std::shared_ptr<const MobileIdentity>> AccountApi::session()
{
    co_return co_await m_client->get(QStringLiteral("/v1/mobile/session"), readIdentity);
}

QCoro::Task<void> AccountApi::logout()
{
    co_await m_client->post(QStringLiteral("/v1/mobile/logout"), ignoreBody, OrderedJsonObject());
}

// Keeps the order of the answer. One malformed entry makes PairedDevice::fromJson throw, which
// fails the whole list instead of shortening it.
QCoro::Task<QList<PairedDevice>> AccountApi::devices()
{
    co_return co_await m_client->get(
        QStringLiteral("/v1/mobile/devices"), [](const QJsonValue &json) {
            if (!json.isArray())
                throw FormatException(QStringLiteral("Expected a JSON array."));
            QList<PairedDevice> devices;
            for (const QJsonValue &entry : json.toArray())
                devices.append(PairedDevice::fromJson(entry));
            return devices;
        });
}

QCoro::Task<void> AccountApi::revokeDevice(QString id)
{
    co_await m_client->post(QStringLiteral("/v1/mobile/devices/") + pathSegment(id) +
                                QStringLiteral("/revoke"),
                            ignoreBody, OrderedJsonObject());
}

QCoro::Task<void> AccountApi::confirmDevice(QString id)
{
    co_await m_client->post(QStringLiteral("/v1/mobile/devices/") + pathSegment(id) +
                                QStringLiteral("/confirm"),
                            ignoreBody, OrderedJsonObject());
}

// The answer is parsed as a complete identity, so the caller gets the PBX's view after the change
// and need not patch its own copy.
QCoro::Task<std::shared_ptr<const MobileIdentity>>
AccountApi::setAvailability(EmployeeAvailability availability)
{
    OrderedJsonObject body;
    body.insert(QStringLiteral("availability"), toWire(availability));
    co_return co_await m_client->patch(QStringLiteral("/v1/mobile/availability"), readIdentity,
                                       body);
}

// Nothing in here suspends; it is a coroutine so that it fits DeviceIdentitySource.
QCoro::Task<DeviceIdentity> desktopDeviceIdentity(bool isMacos)
{
    DeviceIdentity identity;
    // The name the user gave the computer, else its host name.
    QString name = prettyHostName();
    if (name.trimmed().isEmpty())
        name = QSysInfo::machineHostName();
    identity.deviceName = deviceNameOr(name, QStringLiteral("Mac"));
    identity.platform = isMacos ? DevicePlatform::macos : DevicePlatform::windows;
    identity.appVersion = appVersion();
    co_return identity;
}

// Null by default, which makes the users of this provider fall back to the adapter of the link.
const Provider<std::shared_ptr<const HttpAdapter>>
    httpClientAdapterProvider([](Ref &) -> std::shared_ptr<const HttpAdapter> { return nullptr; });

// The platform is decided when the provider is built, but the returned function reads the host
// name and version anew on each call.
const Provider<DeviceIdentitySource> deviceIdentityProvider([](Ref &ref) -> DeviceIdentitySource {
    const PlatformCapabilities capabilities = ref.watch(platformCapabilitiesProvider);
    if (capabilities.isDesktop()) {
        const bool isMacos = capabilities.os == AppOs::macos;
        return [isMacos] { return desktopDeviceIdentity(isMacos); };
    }
    // The brand is passed empty, so a blank host name ends as the fallback of deviceName.
    return []() -> QCoro::Task<DeviceIdentity> {
        // No Android device information here: the host name stands in for the model.
        co_return DeviceIdentity{deviceName(QSysInfo::machineHostName(), QString()),
                                 DevicePlatform::android, appVersion()};
    };
});

// Each call builds a new client for the given link. It sends no token of its own; an earlier
// session's token travels in the request body as previousAccessToken.
const Provider<ConnectApiFactory> connectApiFactoryProvider([](Ref &ref) -> ConnectApiFactory {
    const auto adapter = ref.watch(httpClientAdapterProvider);
    return [adapter](const PbxLink &link) {
        return std::make_shared<ConnectApi>(std::make_shared<ApiClient>(
            link.baseUrl, adapter ? adapter : link.adapter(), noToken()));
    };
});

} // namespace halvestra
