#pragma once

#include "platform/link/pbx_link.h"
#include "platform/session/stored_session.h"
#include "runtime/providers/controller.h"
#include "runtime/providers/provider_container.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace halvestra {

class ApiClient;
class ConnectApi;
class SecureSessionStore;
struct DeviceIdentity;
struct DeviceSession;
struct MobileIdentity;

enum class AuthKind { loading, signedOut, offline, signedIn };

// The sign-in state. Records are held by pointer: equal states hold the very same objects.
struct AuthState
{
    AuthKind kind = AuthKind::loading;
    // signedOut: the PBX rejected the session (HTTP 401).
    bool sessionEnded = false;
    // offline: the trust problem, none for "no connection".
    std::optional<PbxLinkFailure> failure;
    // signedIn.
    std::shared_ptr<const StoredSession> session;
    std::shared_ptr<const MobileIdentity> identity;
    std::shared_ptr<const PbxTrust> trust;

    static AuthState loading() { return {}; }
    static AuthState signedOut(bool sessionEnded);
    static AuthState offline(std::optional<PbxLinkFailure> failure);
    static AuthState signedIn(std::shared_ptr<const StoredSession> session,
                              std::shared_ptr<const MobileIdentity> identity,
                              std::shared_ptr<const PbxTrust> trust);

    PbxLink link() const;
    bool operator==(const AuthState &) const = default;
};

// Owns whether this device is signed in, and to which PBX: restores the stored session, signs
// in and pairs, and ends the session on sign-out, revocation and rejection.
class AuthController : public StateController<AuthState>
{
    Q_OBJECT
public:
    // Starts restoring right after the current synchronous work.
    explicit AuthController(ProviderContainer &container);

    QCoro::Task<void> restore();
    QCoro::Task<void> login(PbxLink link, QString number, QString password);
    QCoro::Task<void> pair(QString address, QString token, std::optional<QString> pin);
    QCoro::Task<void> logout();
    QCoro::Task<void> sessionRevokedByUser();
    QCoro::Task<void> sessionRejected();
    void updateIdentity(std::shared_ptr<const MobileIdentity> identity);
    QCoro::Task<void> recheckGatewayLink();

private:
    // What the PBX said when asked for this device's session over a link.
    struct SessionCheck
    {
        std::shared_ptr<const MobileIdentity> identity;
        std::optional<ApiException> apiFailure;
        // The link failure that the API failure stands for, if any.
        std::optional<PbxLinkFailure> linkFailure;
    };

    QCoro::Task<void> restoreSteps(AliveGuard g);
    QCoro::Task<SessionCheck> checkSession(PbxLink link, QString accessToken) const;
    QCoro::Task<void> upgrade(AliveGuard g, std::shared_ptr<const StoredSession> session,
                              std::shared_ptr<const PbxTrust> trust);
    QCoro::Task<void> adoptGatewayPin(AliveGuard g, std::shared_ptr<const StoredSession> session,
                                      PbxLink link, std::shared_ptr<const MobileIdentity> identity);
    // Asks the PBX for a session for this device, given the token of an earlier session with the
    // same PBX, if any.
    using SignInRequest = std::function<QCoro::Task<DeviceSession>(
        ConnectApi &, const DeviceIdentity &, const std::optional<QString> &)>;
    // The common end of login and pairing: identify this device, ask, and accept the answer.
    QCoro::Task<void>
    signIn(AliveGuard g, PbxLink link,
           const std::function<QCoro::Task<DeviceIdentity>()> &makeIdentity,
           const std::function<std::shared_ptr<ConnectApi>(const PbxLink &)> &connectApiFor,
           const SignInRequest &request);
    QCoro::Task<void> accept(PbxLink link, DeviceSession answer);
    QCoro::Task<std::optional<QString>> previousAccessToken(PbxLink link);
    QCoro::Task<std::shared_ptr<const MobileIdentity>> readCachedIdentity();
    QCoro::Task<void> wipeCollaboration();
    QCoro::Task<void> endSession(bool sessionEnded);
    void cacheIdentity(const std::shared_ptr<const MobileIdentity> &identity);
    std::shared_ptr<ApiClient> client(const PbxLink &link, const QString &token) const;
    std::shared_ptr<SecureSessionStore> store() const;
    std::shared_ptr<const PbxLinkResolver> resolver() const;

    ProviderContainer &m_container;
    bool m_recheckingGateway = false;
};

// Same scheme, host and port (default ports filled in) and path up to trailing slashes.
bool samePbxAddress(const QString &a, const QString &b);

extern const ControllerProvider<AuthController> authControllerProvider;
// The signed-in client, or none; a new one for every new signed-in state.
extern const Provider<std::shared_ptr<ApiClient>> authenticatedClientProvider;

} // namespace halvestra
