#pragma once

#include "platform/api/api_exception.h"
#include "platform/session/stored_session.h"

#include <QCoroTask>
#include <QSslConfiguration>
#include <QString>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace halvestra {

class HttpAdapter;
class PbxAuthorityFetcher;
class PbxGatewayAuthorityFetcher;

// The user texts of the failures are in l10n (pbxLinkMessage).
enum class PbxLinkFailure {
    unreachable,
    noCertificate,
    certificateChanged,
    certificateRejected,
    httpsUnreachable,
    insecureAddress,
    gatewayCertificateRejected,
};

QString toString(PbxLinkFailure failure);

class PbxLinkException : public std::exception
{
public:
    explicit PbxLinkException(PbxLinkFailure failure);
    PbxLinkFailure failure() const { return m_failure; }
    QString toString() const;
    const char *what() const noexcept override { return m_text.constData(); }

private:
    PbxLinkFailure m_failure;
    QByteArray m_text;
};

// Everything needed to talk safely to one PBX: its API address and the trust that goes with it.
struct PbxLink
{
    QString baseUrl;
    std::shared_ptr<const PbxTrust> trust;

    bool isPlain() const;
    bool isPinned() const;
    bool isGatewayPinned() const;
    // The pinned adapter of the trust's CA when pinned, else none (system trust).
    std::shared_ptr<const HttpAdapter> adapter() const;
};

// Turns an address (with or without a known trust) into a link; keeps no state of its own.
class PbxLinkResolver
{
public:
    PbxLinkResolver(std::shared_ptr<const PbxAuthorityFetcher> authorityFetcher,
                    bool plainHttpAllowed,
                    std::shared_ptr<const PbxGatewayAuthorityFetcher> gatewayFetcher);

    // From stored data only, no I/O.
    std::optional<PbxLink> known(const QString &address,
                                 std::shared_ptr<const PbxTrust> trust) const;
    QCoro::Task<PbxLink> resolve(QString address,
                                 std::shared_ptr<const PbxTrust> trust = nullptr) const;
    QCoro::Task<std::optional<PbxLink>> learnGatewayLink(QString address) const;

private:
    std::shared_ptr<const PbxAuthorityFetcher> m_authorityFetcher;
    bool m_plainHttpAllowed;
    std::shared_ptr<const PbxGatewayAuthorityFetcher> m_gatewayFetcher;
};

// The link failure an API failure on a pinned link stands for, if any.
std::optional<PbxLinkFailure> linkFailureOf(const PbxLink &link, const ApiException &error);

// Runs an API call over a link; transport failures on pinned links become link failures.
template<typename Call>
auto overPbxLink(PbxLink link, Call call) -> decltype(call())
{
    std::optional<PbxLinkFailure> failure;
    try {
        co_return co_await call();
    } catch (const ApiException &error) {
        failure = linkFailureOf(link, error);
        if (!failure)
            throw;
    }
    throw PbxLinkException(*failure);
}

// The TLS configuration for the SIP WebSocket: none means the system's default checks. Throws
// PbxLinkException when the address may not be used.
std::optional<QSslConfiguration> sipSocketClient(const QString &webSocketAddress,
                                                 std::shared_ptr<const PbxTrust> trust,
                                                 bool plainAllowed);

// Gives the system's local-network permission time to settle before the first connection to a
// local PBX. Probe, delay and clock are injectable.
class LocalNetworkGate
{
public:
    using Probe = std::function<QCoro::Task<bool>(QString host, int port)>;
    using Delay = std::function<QCoro::Task<void>(std::chrono::milliseconds)>;
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    LocalNetworkGate(Probe probe, std::chrono::milliseconds timeout,
                     std::chrono::milliseconds interval, Delay delay = {}, Clock clock = {});

    QCoro::Task<void> waitForAccess(QString apiAddress) const;

private:
    Probe m_probe;
    std::chrono::milliseconds m_timeout;
    std::chrono::milliseconds m_interval;
    Delay m_delay;
    Clock m_clock;
};

} // namespace halvestra
