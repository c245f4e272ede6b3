/*
 * Follows a PBX address to a usable link: the resolver decides between system trust, a pinned
 * certificate authority and plain HTTP, using a download, a pairing pin or stored data. Later
 * steps depend on that link: overPbxLink turns transport errors of pinned links into link
 * failures, and sipSocketClient derives the TLS settings of the SIP socket from the same trust.
 * The gate for the local network is tested with a clock that moves only when the code sleeps. One
 * test goes over real TLS to a local server; the other resolver tests use scripted fetchers that
 * record what they were asked.
 */
#include "l10n/api_messages.h"
#include "l10n/app_localizations.h"
#include "l10n/device_copy.h"
#include "platform/api/pbx_authority.h"
#include "platform/api/pbx_tls.h"
#include "platform/link/pbx_link.h"

#include "support/fake_pbx/fake_http_server.h"
#include "support/run_sync.h"
#include "support/tls/test_pki.h"

#include <gtest/gtest.h>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

// One fetch() overrides the method of both interfaces, so the same class can play the source for a
// PBX or for a gateway. Each call gives the same result, or throws if the flag is set, in which
// case the result is not used.
class ScriptedFetcher : public PbxAuthorityFetcher, public PbxGatewayAuthorityFetcher
{
public:
    explicit ScriptedFetcher(PbxAuthorityResult result, bool throws = false)
        : m_result(std::move(result))
        , m_throws(throws)
    {}
    QCoro::Task<PbxAuthorityResult> fetch(QString target) const override
    {
        // Recorded before the throw, so failed calls are listed too.
        asked->append(target);
        if (m_throws)
            throw std::runtime_error("fetch broke");
        co_return m_result;
    }
    // fetch() is const, but the list behind the pointer stays writable. It also lets tests read
    // and clear the record.
    std::shared_ptr<QStringList> asked = std::make_shared<QStringList>();

private:
    PbxAuthorityResult m_result;
    bool m_throws;
};

QString pemA()
{
    return TestPki::instance().caA.pem();
}

// Computed from the certificate of pemA(), so the two belong together. The dereference relies on
// that PEM being readable.
QString pinA()
{
    return *certificatePin(pemA());
}

// The defaults describe trust that did not come from first use and names no public host. Without a
// PEM only the pin is known, and the certificate still has to be fetched.
std::shared_ptr<const PbxTrust> trust(QString pin, std::optional<QString> pem,
                                      bool firstUse = false,
                                      std::optional<QString> publicHost = std::nullopt)
{
    return std::make_shared<const PbxTrust>(PbxTrust{pin, pem, firstUse, publicHost});
}

// Only PbxLinkException is caught, so another exception type fails the test. The final return
// merely satisfies the signature: a task that resolves has already been reported as a failure,
// even where the caller expects unreachable.
PbxLinkFailure failureOf(QCoro::Task<PbxLink> task)
{
    try {
        runSync(std::move(task));
    } catch (const PbxLinkException &e) {
        return e.failure();
    }
    ADD_FAILURE() << "resolved";
    return PbxLinkFailure::unreachable;
}

const QString gatewayAddress = QStringLiteral("https://abcdefgh2345.gw.example.com/api");

} // namespace

TEST(PbxLinkResolver, TrustsAPrivatePbxOnFirstUseOverRealTls)
{
    FakeHttpServer pbx;
    ASSERT_TRUE(pbx.listen(TestPki::instance().leafA));
    pbx.route("GET", "/halvestra-ca.crt", [](const HttpRequest &) {
        return HttpResponse::bytes(TestPki::instance().caA.certificatePem,
                                   "application/x-pem-file");
    });
    AuthorityDownloadLimits limits;
    limits.timeout = 3s;
    limits.httpPort = 1; // nothing there; the API port answers first anyway
    limits.httpsPort = 1;
    // The arguments after the fetcher forbid plain HTTP and switch off learning from a gateway.
    PbxLinkResolver resolver(std::make_shared<HttpPbxAuthorityFetcher>(limits), false, nullptr);
    const QString address = pbx.origin() + QStringLiteral("/api");
    const PbxLink link = runSync(resolver.resolve(address));
    // An https address keeps its port, here the one the test server listens on.
    EXPECT_EQ(link.baseUrl, address);
    ASSERT_TRUE(link.isPinned());
    EXPECT_EQ(link.trust->tlsPin, pinA());
    // No trust was passed to resolve(), so the downloaded certificate is accepted as a first use.
    EXPECT_TRUE(link.trust->firstUse);
    EXPECT_EQ(link.trust->publicHost, std::nullopt);
    EXPECT_FALSE(link.isGatewayPinned());
}

TEST(PbxLinkResolver, ResolveCases)
{
    const auto found = std::make_shared<ScriptedFetcher>(PbxAuthorityResult::found(pemA()));
    PbxLinkResolver resolver(found, false, nullptr);

    // A private address typed without a scheme is "http": the CA is fetched, the link is https.
    const PbxLink upgraded = runSync(resolver.resolve(QStringLiteral("http://10.0.0.5:8080/api")));
    // Port 8080 belonged to the http address, so it is dropped and the https link uses the default
    // port.
    EXPECT_EQ(upgraded.baseUrl, QStringLiteral("https://10.0.0.5/api"));
    // The fetcher gets the address as typed, before the change to https.
    EXPECT_EQ(*found->asked, QStringList{QStringLiteral("http://10.0.0.5:8080/api")});

    // A pairing pin makes the download a check.
    EXPECT_EQ(failureOf(resolver.resolve(QStringLiteral("https://pbx.lan/api"),
                                         trust(QString(64, u'0'), std::nullopt))),
              PbxLinkFailure::certificateChanged);
    const PbxLink paired = runSync(
        resolver.resolve(QStringLiteral("https://pbx.lan/api"), trust(pinA(), std::nullopt)));
    EXPECT_TRUE(paired.isPinned());
    // The downloaded certificate matches the pin from pairing, so this is a confirmed trust and
    // not a first use.
    EXPECT_FALSE(paired.trust->firstUse);

    // Missing and unreachable downloads.
    PbxLinkResolver missing(std::make_shared<ScriptedFetcher>(PbxAuthorityResult::missing()), false,
                            nullptr);
    EXPECT_EQ(failureOf(missing.resolve(QStringLiteral("https://pbx.lan/api"))),
              PbxLinkFailure::noCertificate);
    PbxLinkResolver away(std::make_shared<ScriptedFetcher>(PbxAuthorityResult::unreachable()),
                         false, nullptr);
    EXPECT_EQ(failureOf(away.resolve(QStringLiteral("https://pbx.lan/api"))),
              PbxLinkFailure::unreachable);

    // A public host that is no gateway name: system trust, nothing downloaded.
    found->asked->clear();
    const PbxLink open = runSync(resolver.resolve(QStringLiteral("https://pbx.example.com/api")));
    EXPECT_EQ(open.baseUrl, QStringLiteral("https://pbx.example.com/api"));
    // A null trust means that the system's certificate authorities decide.
    EXPECT_EQ(open.trust, nullptr);
    EXPECT_TRUE(found->asked->isEmpty());

    // With plain HTTP allowed an http address is used as it is.
    PbxLinkResolver plain(found, true, nullptr);
    // The same private host was upgraded above; only the second constructor argument makes the
    // difference.
    EXPECT_TRUE(runSync(plain.resolve(QStringLiteral("http://10.0.0.5/api"))).isPlain());
}

TEST(PbxLinkResolver, GatewayNames)
{
    const auto pbxFetcher = std::make_shared<ScriptedFetcher>(PbxAuthorityResult::found(pemA()));
    const auto resolveWith = [&](std::shared_ptr<ScriptedFetcher> gateway) {
        return PbxLinkResolver(pbxFetcher, false, gateway).resolve(gatewayAddress);
    };
    // For a gateway name a missing certificate is no error and leaves the system trust in place,
    // while for a private host it ends in noCertificate.
    const auto notFound = std::make_shared<ScriptedFetcher>(PbxAuthorityResult::missing());
    const PbxLink plainLink = runSync(resolveWith(notFound));
    EXPECT_EQ(plainLink.trust, nullptr);
    // The gateway fetcher is asked for the bare host name, the PBX fetcher for the whole address.
    EXPECT_EQ(*notFound->asked, QStringList{QStringLiteral("abcdefgh2345.gw.example.com")});

    EXPECT_EQ(failureOf(resolveWith(
                  std::make_shared<ScriptedFetcher>(PbxAuthorityResult::unreachable()))),
              PbxLinkFailure::unreachable);
    // The scripted result is not reached: the fetcher throws, and that counts as unreachable and
    // not as missing.
    EXPECT_EQ(failureOf(resolveWith(
                  std::make_shared<ScriptedFetcher>(PbxAuthorityResult::missing(), true))),
              PbxLinkFailure::unreachable);

    const PbxLink learned =
        runSync(resolveWith(std::make_shared<ScriptedFetcher>(PbxAuthorityResult::found(pemA()))));
    ASSERT_TRUE(learned.isGatewayPinned());
    // The host is stored with the trust, which ties the pin to this public name.
    EXPECT_EQ(learned.trust->publicHost, QStringLiteral("abcdefgh2345.gw.example.com"));
    EXPECT_TRUE(learned.trust->firstUse);
    // None of the gateway lookups above fell back to downloading from the PBX, not even the failed
    // ones.
    EXPECT_TRUE(pbxFetcher->asked->isEmpty());

    // Without a gateway fetcher learning is off.
    EXPECT_EQ(runSync(PbxLinkResolver(pbxFetcher, false, nullptr).learnGatewayLink(gatewayAddress)),
              std::nullopt);
}

TEST(PbxLinkResolver, KnownFromStoredData)
{
    // This fetcher could only report unreachable, so the links below have to come from the stored
    // trust.
    PbxLinkResolver resolver(std::make_shared<ScriptedFetcher>(PbxAuthorityResult::unreachable()),
                             false, nullptr);
    const auto matching = trust(pinA(), pemA(), true);
    // The pin belongs to one authority and the PEM to another.
    const auto stale = trust(pinA(), TestPki::instance().caB.pem(), true);

    const auto link = resolver.known(QStringLiteral("http://192.168.1.2/api"), matching);
    ASSERT_TRUE(link);
    EXPECT_EQ(link->baseUrl, QStringLiteral("https://192.168.1.2/api"));
    EXPECT_TRUE(link->isPinned());
    // Stored data that contradicts itself is treated as unknown: the result is empty and nothing
    // is thrown.
    EXPECT_EQ(resolver.known(QStringLiteral("http://192.168.1.2/api"), stale), std::nullopt);
    EXPECT_EQ(resolver.known(QStringLiteral("https://192.168.1.2/api"), nullptr), std::nullopt);
    // A public host is not upgraded from http, and plain HTTP is off, so no link can be given.
    EXPECT_EQ(resolver.known(QStringLiteral("http://pbx.example.com/api"), nullptr), std::nullopt);

    // A public host the trust does not pin uses the system trust.
    const auto publicLink = resolver.known(QStringLiteral("https://pbx.example.com/api"), matching);
    ASSERT_TRUE(publicLink);
    EXPECT_EQ(publicLink->trust, nullptr);
    // The same address as above becomes pinned once the trust names its host.
    const auto gatewayTrust = trust(pinA(), pemA(), true, QStringLiteral("pbx.example.com"));
    EXPECT_TRUE(resolver.known(QStringLiteral("https://pbx.example.com/api"), gatewayTrust)
                    ->isGatewayPinned());
}

TEST(PbxLink, OverPbxLinkConvertsTransportFailuresOfPinnedLinks)
{
    const PbxLink privatePinned{QStringLiteral("https://10.0.0.5/api"), trust(pinA(), pemA())};
    const PbxLink gatewayPinned{
        gatewayAddress, trust(pinA(), pemA(), true, QStringLiteral("abcdefgh2345.gw.example.com"))};
    const PbxLink unpinned{QStringLiteral("https://pbx.example.com/api"), nullptr};
    struct Case
    {
        const PbxLink *link;
        ApiException error;
        // Empty means that the ApiException has to come through unconverted.
        std::optional<PbxLinkFailure> expected;
    };
    // Only transport failures on a pinned link are converted. A cancelled call and an answer with
    // status 500 say nothing about the link, and a rejected certificate on an unpinned link stays
    // an ApiException.
    const Case cases[] = {
        {&privatePinned, ApiException::unavailable(), PbxLinkFailure::httpsUnreachable},
        {&privatePinned, ApiException::certificateRejected(), PbxLinkFailure::certificateRejected},
        {&privatePinned, ApiException::canceled(), std::nullopt},
        {&privatePinned, ApiException(500, QStringLiteral("X"), QStringLiteral("m")), std::nullopt},
        {&gatewayPinned, ApiException::certificateRejected(),
         PbxLinkFailure::gatewayCertificateRejected},
        {&unpinned, ApiException::certificateRejected(), std::nullopt},
    };
    for (const Case &c : cases) {
        const ApiException error = c.error;
        // The captured error lives in the closure and not in the coroutine frame, so the lambda is
        // kept in a variable that outlives the task.
        auto call = [error]() -> QCoro::Task<int> {
            throw error;
            // Never reached, but it makes the lambda a coroutine; without it the throw would
            // happen at the call and not inside the task.
            co_return 0;
        };
        try {
            runSync(overPbxLink(*c.link, call));
            ADD_FAILURE() << "no failure";
        } catch (const PbxLinkException &e) {
            // Where no conversion is expected this compares with an empty optional and fails, so
            // an unwanted conversion is noticed.
            EXPECT_EQ(std::optional(e.failure()), c.expected) << error.what();
        } catch (const ApiException &e) {
            EXPECT_EQ(c.expected, std::nullopt) << error.what();
            EXPECT_EQ(e.code(), error.code());
        }
    }
    EXPECT_EQ(runSync(overPbxLink(privatePinned, []() -> QCoro::Task<int> { co_return 7; })), 7);
}

TEST(PbxLink, SipSocketClient)
{
    const auto withPem = trust(pinA(), pemA());
    const auto pinOnly = trust(pinA(), std::nullopt);
    EXPECT_TRUE(
        sipSocketClient(QStringLiteral("wss://10.0.0.5:8089/ws"), withPem, false).has_value());
    // The trust names no public host, so a public SIP server gets no TLS settings of its own.
    EXPECT_EQ(sipSocketClient(QStringLiteral("wss://sip.example.com/ws"), withPem, false),
              std::nullopt);
    EXPECT_EQ(sipSocketClient(QStringLiteral("ws://10.0.0.5/ws"), nullptr, true), std::nullopt);
    // Turns the exception into a value; an empty result means that the call did not throw.
    const auto failure = [](const QString &address, std::shared_ptr<const PbxTrust> t, bool plain) {
        try {
            sipSocketClient(address, t, plain);
        } catch (const PbxLinkException &e) {
            return std::optional(e.failure());
        }
        return std::optional<PbxLinkFailure>();
    };
    EXPECT_EQ(failure(QStringLiteral("ws://10.0.0.5/ws"), withPem, false),
              PbxLinkFailure::insecureAddress);
    // Allowing plain connections does not widen the accepted schemes to https.
    EXPECT_EQ(failure(QStringLiteral("https://10.0.0.5/ws"), withPem, true),
              PbxLinkFailure::insecureAddress);
    // A pin alone is not enough here: the authority's certificate itself has to go into the TLS
    // settings.
    EXPECT_EQ(failure(QStringLiteral("wss://10.0.0.5/ws"), pinOnly, false),
              PbxLinkFailure::noCertificate);
    const auto configuration = sipSocketClient(QStringLiteral("wss://10.0.0.5/ws"), withPem, false);
    // The list holds just the authority of this PBX, with no system authorities beside it.
    EXPECT_EQ(configuration->caCertificates(),
              QList<QSslCertificate>{TestPki::instance().caA.certificate()});
}

TEST(LocalNetworkGate, ProbesLocalHostsUntilAccessOrTimeout)
{
    // Time for the gate starts at zero and moves only in the sleep function, so the 30 seconds
    // pass without real waiting.
    auto now = std::chrono::steady_clock::time_point{};
    QList<std::pair<QString, int>> probes;
    // Captured by reference, so the test can grant access later without building another gate.
    bool answer = false;
    LocalNetworkGate gate(
        [&](QString host, int port) -> QCoro::Task<bool> {
            probes.append({host, port});
            co_return answer;
        },
        30s, 1s,
        [&](std::chrono::milliseconds d) -> QCoro::Task<void> {
            // Without this step the clock would stand still and the loop would never reach its
            // timeout.
            now += d;
            co_return;
        },
        [&] { return now; });

    runSync(gate.waitForAccess(QStringLiteral("https://pbx.example.com/api")));
    runSync(gate.waitForAccess(QStringLiteral("https://pbx.office.lan/api")));
    // Neither the public name nor the ".lan" name is probed; the wait returns at once for both.
    EXPECT_TRUE(probes.isEmpty());

    runSync(gate.waitForAccess(QStringLiteral("http://192.168.1.2/api")));
    // Probes run at 0 s, 1 s and so on up to 30 s, which makes 30 / 1 + 1 = 31. Reaching the
    // timeout ends the wait without an exception.
    EXPECT_EQ(probes.size(), 31);
    // The address names no port, so the default of http is probed.
    EXPECT_EQ(probes.first(), std::make_pair(QStringLiteral("192.168.1.2"), 80));
    EXPECT_EQ(now - std::chrono::steady_clock::time_point{}, 30s);

    probes.clear();
    answer = true;
    runSync(gate.waitForAccess(QStringLiteral("https://pbx.local:8443/api")));
    // The first probe succeeds and ends the wait, and the port written in the address is used.
    EXPECT_EQ(probes, (QList<std::pair<QString, int>>{{QStringLiteral("pbx.local"), 8443}}));
}

TEST(PbxLink, TextForms)
{
    EXPECT_EQ(PbxLinkException(PbxLinkFailure::gatewayCertificateRejected).toString(),
              QStringLiteral("PbxLinkException(PbxLinkFailure.gatewayCertificateRejected)"));
    const AppLocalizations &en = lookupAppLocalizations(u"en");
    EXPECT_EQ(pbxLinkMessage(en, PbxLinkFailure::certificateChanged),
              en.onDevice().linkCertificateChanged());
    EXPECT_EQ(pbxLinkMessage(en, PbxLinkFailure::insecureAddress),
              en.onDevice().errorInsecureCalls());
}
