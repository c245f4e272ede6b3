/*
 * Decides how the PBX may be reached and which certificate authority a connection is pinned to.
 * known() answers from stored trust without any network access; resolve() starts there and fetches
 * an authority when that is not enough, returning the trust it learned inside the link. Later,
 * linkFailureOf() explains errors on a pinned link, and sipSocketClient() applies the same trust
 * to the SIP socket. LocalNetworkGate stands apart and delays work until a local host answers.
 */
#include "platform/link/pbx_link.h"

#include "platform/api/api_address.h"
#include "platform/api/pbx_authority.h"
#include "platform/api/pbx_tls.h"
#include "runtime/async/sleep.h"

#include <QUrl>

namespace halvestra {

QString toString(PbxLinkFailure failure)
{
    const char *name = "";
    switch (failure) {
    case PbxLinkFailure::unreachable:
        name = "unreachable";
        break;
    case PbxLinkFailure::noCertificate:
        name = "noCertificate";
        break;
    case PbxLinkFailure::certificateChanged:
        name = "certificateChanged";
        break;
    case PbxLinkFailure::certificateRejected:
        name = "certificateRejected";
        break;
    case PbxLinkFailure::httpsUnreachable:
        name = "httpsUnreachable";
        break;
    case PbxLinkFailure::insecureAddress:
        name = "insecureAddress";
        break;
    case PbxLinkFailure::gatewayCertificateRejected:
        name = "gatewayCertificateRejected";
        break;
    }
    return QStringLiteral("PbxLinkFailure.") + QString::fromLatin1(name);
}

// The text is built by toString(), which reads m_failure, so m_failure has to be declared ahead of
// m_text.
PbxLinkException::PbxLinkException(PbxLinkFailure failure)
    : m_failure(failure)
    , m_text(toString().toUtf8())
{}

QString PbxLinkException::toString() const
{
    return QStringLiteral("PbxLinkException(") + halvestra::toString(m_failure) +
           QStringLiteral(")");
}

namespace {

QString schemeOf(const QString &address)
{
    return QUrl(address).scheme().toLower();
}

} // namespace

bool PbxLink::isPlain() const
{
    return schemeOf(baseUrl) == u"http";
}

// A plain http link is not pinned even when it carries a trust with an authority, since there is
// no TLS to check.
bool PbxLink::isPinned() const
{
    return !isPlain() && trust && trust->authority.has_value();
}

bool PbxLink::isGatewayPinned() const
{
    return isPinned() && !isPrivateTlsHost(apiHostOf(baseUrl));
}

// A null adapter means that no pinning applies to this link.
std::shared_ptr<const HttpAdapter> PbxLink::adapter() const
{
    return isPinned() ? pinnedHttpAdapter(*trust->authority) : nullptr;
}

PbxLinkResolver::PbxLinkResolver(std::shared_ptr<const PbxAuthorityFetcher> authorityFetcher,
                                 bool plainHttpAllowed,
                                 std::shared_ptr<const PbxGatewayAuthorityFetcher> gatewayFetcher)
    : m_authorityFetcher(std::move(authorityFetcher))
    , m_plainHttpAllowed(plainHttpAllowed)
    , m_gatewayFetcher(std::move(gatewayFetcher))
{}

// Yields nothing when stored knowledge does not settle the link. An https address on a public host
// without a matching pin gives an unpinned link, while a private host needs a stored authority.
std::optional<PbxLink> PbxLinkResolver::known(const QString &address,
                                              std::shared_ptr<const PbxTrust> trust) const
{
    const QString scheme = schemeOf(address);
    // The address stays as given here; the pinned link below goes through secureApiUrl() instead.
    if (scheme == u"http" && m_plainHttpAllowed)
        return PbxLink{address, trust};
    const QString host = apiHostOf(address);
    if (!isPrivateTlsHost(host)) {
        if (scheme != u"https")
            return std::nullopt;
        if (!trust || !trust->pins(host))
            return PbxLink{address, nullptr};
    }
    // The pin is computed again from the stored authority, so a pair that no longer belongs
    // together is not used and resolve() has to fetch.
    if (trust && trust->authority && certificatePin(*trust->authority) == trust->tlsPin)
        return PbxLink{secureApiUrl(address), trust};
    return std::nullopt;
}

QCoro::Task<PbxLink> PbxLinkResolver::resolve(QString address,
                                              std::shared_ptr<const PbxTrust> trust) const
{
    // An unpinned https candidate is not final, because the host may be a gateway whose authority
    // can still be learned.
    if (const auto candidate = known(address, trust);
        candidate && (candidate->isPinned() || candidate->isPlain()))
        co_return *candidate;
    const QString host = apiHostOf(address);
    const bool isPrivate = isPrivateTlsHost(host);
    if (!isPrivate && !trust) {
        if (auto learned = co_await learnGatewayLink(address))
            co_return *learned;
        co_return PbxLink{secureApiUrl(address), nullptr};
    }
    // Reached for private hosts, and for public ones when the caller passed a trust that did not
    // yield a pinned link.
    const PbxAuthorityResult result = co_await m_authorityFetcher->fetch(address);
    if (result.kind == PbxAuthorityResult::Kind::unreachable)
        throw PbxLinkException(PbxLinkFailure::unreachable);
    if (result.kind == PbxAuthorityResult::Kind::missing)
        throw PbxLinkException(PbxLinkFailure::noCertificate);
    const QString pin = certificatePin(result.text).value_or(QString());
    // An existing trust accepts only its own pin. A fetch can therefore restore a lost authority,
    // but it cannot replace the pinned one with another.
    if (trust && trust->tlsPin != pin)
        throw PbxLinkException(PbxLinkFailure::certificateChanged);
    auto learned = std::make_shared<PbxTrust>();
    learned->tlsPin = pin;
    learned->authority = result.text;
    // Restoring the authority keeps the earlier first-use mark; only a newly made trust starts
    // with true.
    learned->firstUse = trust ? trust->firstUse : true;
    learned->publicHost = isPrivate ? std::nullopt : std::optional<QString>(host);
    co_return PbxLink{secureApiUrl(address), learned};
}

// Yields nothing when there is no fetcher, the host is not a gateway host or no authority is
// published; resolve() then falls back to an unpinned https link.
QCoro::Task<std::optional<PbxLink>> PbxLinkResolver::learnGatewayLink(QString address) const
{
    const QString host = apiHostOf(address);
    if (!m_gatewayFetcher || !isGatewayMobileHost(host))
        co_return std::nullopt;
    PbxAuthorityResult result;
    bool failed = false;
    try {
        result = co_await m_gatewayFetcher->fetch(host);
    } catch (...) {
        // Any exception counts as unreachable and is thrown on as such, so a failed fetch does not
        // lead to that unpinned fallback.
        failed = true;
    }
    if (failed || result.kind == PbxAuthorityResult::Kind::unreachable)
        throw PbxLinkException(PbxLinkFailure::unreachable);
    if (result.kind == PbxAuthorityResult::Kind::missing)
        co_return std::nullopt;
    auto learned = std::make_shared<PbxTrust>();
    learned->tlsPin = certificatePin(result.text).value_or(QString());
    learned->authority = result.text;
    learned->firstUse = true;
    learned->publicHost = host;
    co_return PbxLink{secureApiUrl(address), learned};
}

std::optional<PbxLinkFailure> linkFailureOf(const PbxLink &link, const ApiException &error)
{
    // Only a pinned link's own connection failures are explained here: an error with a status
    // code, or a canceled request, yields nothing.
    if (!link.isPinned() || error.statusCode() != 0 || error.isCanceled())
        return std::nullopt;
    if (error.isCertificateRejected())
        return link.isGatewayPinned() ? PbxLinkFailure::gatewayCertificateRejected
                                      : PbxLinkFailure::certificateRejected;
    return PbxLinkFailure::httpsUnreachable;
}

// Yields the pinned TLS configuration, or nothing when the socket needs none of its own; throws
// when the address may not be used.
std::optional<QSslConfiguration> sipSocketClient(const QString &webSocketAddress,
                                                 std::shared_ptr<const PbxTrust> trust,
                                                 bool plainAllowed)
{
    const QUrl url(webSocketAddress);
    const QString scheme = url.scheme().toLower();
    const QString host = url.host(QUrl::FullyDecoded).toLower();
    if (scheme == u"wss") {
        // A public host that is not pinned gets no special configuration, even when a trust for
        // another host was passed.
        if (!isPrivateTlsHost(host) && (!trust || !trust->pins(host)))
            return std::nullopt;
        if (trust && trust->authority)
            return pinnedSecurityContext(*trust->authority);
        // What gets here is a private or pinned host without an authority, which is tolerated only
        // where plain connections are allowed too.
        if (!plainAllowed)
            throw PbxLinkException(PbxLinkFailure::noCertificate);
        return std::nullopt;
    }
    if (scheme == u"ws" && plainAllowed)
        return std::nullopt;
    throw PbxLinkException(PbxLinkFailure::insecureAddress);
}

LocalNetworkGate::LocalNetworkGate(Probe probe, std::chrono::milliseconds timeout,
                                   std::chrono::milliseconds interval, Delay delay, Clock clock)
    : m_probe(std::move(probe))
    , m_timeout(timeout)
    , m_interval(interval)
    , m_delay(std::move(delay))
    , m_clock(std::move(clock))
{
    if (!m_delay) {
        m_delay = [](std::chrono::milliseconds duration) -> QCoro::Task<void> {
            co_await sleepFor(duration);
        };
    }
    // The steady clock does not jump when the system time is changed, so the timeout keeps its
    // length.
    if (!m_clock)
        m_clock = [] { return std::chrono::steady_clock::now(); };
}

// Returns in the same way after success and after the timeout, so the caller learns of a blocked
// network from its own request. The gate must outlive the task, which uses its members after each
// suspension.
QCoro::Task<void> LocalNetworkGate::waitForAccess(QString apiAddress) const
{
    const QUrl url(apiAddress);
    const QString host = url.host(QUrl::FullyDecoded).toLower();
    if (!isLocalApiHost(host))
        co_return;
    // An explicit port wins; otherwise http means 80 and any other scheme 443.
    const int port = url.port(url.scheme().toLower() == u"http" ? 80 : 443);
    const auto start = m_clock();
    while (true) {
        if (co_await m_probe(host, port))
            co_return;
        // Checked after the probe, so even a zero timeout probes once. With instant probes, a 1000
        // ms timeout and a 400 ms interval, probes run at 0, 400, 800 and 1200 ms, and the last
        // one ends the wait.
        if (m_clock() - start >= m_timeout)
            co_return;
        co_await m_delay(m_interval);
    }
}

} // namespace halvestra
