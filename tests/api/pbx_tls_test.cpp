/*
 * Checks how a client obtains and identifies the CA certificate of a PBX. The first tests cover
 * pure functions: the pin of a PEM text, its display form, and the sorting and rewriting of host
 * names and addresses. The rest run the two downloaders against local servers. The one for a PBX
 * tries several addresses in turn over channels it does not verify, so its result means something
 * only once the pin of the text has been compared; the one for a gateway relies on normal
 * certificate checks instead. A download ends as found, missing or unreachable.
 */
#include "platform/api/pbx_authority.h"
#include "platform/api/pbx_tls.h"

#include "support/fake_pbx/fake_http_server.h"
#include "support/run_sync.h"
#include "support/tls/test_pki.h"
#include "support/wait_until.h"

#include <QCryptographicHash>
#include <QSslCertificate>

#include <gtest/gtest.h>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

// Works out the expected pin from the DER bytes with Qt alone, so certificatePin() is compared
// with an independent result. The digits are lower-case hex.
QString derPin(const TestIdentity &identity)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(identity.certificate().toDer(), QCryptographicHash::Sha256)
            .toHex());
}

// The handler keeps its own copy of the text and can outlive the caller's.
HttpHandler serveText(const QByteArray &text)
{
    return
        [text](const HttpRequest &) { return HttpResponse::bytes(text, "application/x-pem-file"); };
}

} // namespace

TEST(CertificatePin, IsTheSha256OfTheOneCertificate)
{
    const auto &pki = TestPki::instance();
    const QString pem = pki.caA.pem();
    // Fatal, because the next line dereferences the optional.
    ASSERT_EQ(certificatePin(pem), derPin(pki.caA));
    // SHA-256 gives 32 bytes, two hex digits each.
    EXPECT_EQ(certificatePin(pem)->size(), 64);

    // Other lines around the block do not matter, nor do line breaks inside it.
    EXPECT_EQ(certificatePin(QStringLiteral("PBX CA\n") + pem + QStringLiteral("\nend")),
              derPin(pki.caA));
    QString rewrapped = pem;
    // Every line break becomes CR LF and two spaces, so the base64 has to be stripped of white
    // space before it is decoded.
    rewrapped.replace(u'\n', QStringLiteral("\r\n  "));
    EXPECT_EQ(certificatePin(rewrapped), derPin(pki.caA));

    // A chain, no block, or content that is not base64 has no pin.
    EXPECT_EQ(certificatePin(pem + pki.caB.pem()), std::nullopt);
    EXPECT_EQ(certificatePin(QStringLiteral("no certificate here")), std::nullopt);
    EXPECT_EQ(certificatePin(QStringLiteral(
                  "-----BEGIN CERTIFICATE-----\nnot*base64!\n-----END CERTIFICATE-----")),
              std::nullopt);
    // The four characters before the accented letter are valid base64 by themselves. The letter
    // must spoil the block and not be dropped silently, or a damaged text would still get a pin.
    EXPECT_EQ(certificatePin(QStringLiteral(
                  "-----BEGIN CERTIFICATE-----\nTWFu\u00e9\n-----END CERTIFICATE-----")),
              std::nullopt);
}

TEST(CertificatePin, FingerprintIsGroupedInUpperCase)
{
    const QString pin = derPin(TestPki::instance().caA);
    const QString formatted = formatFingerprint(pin);
    // 64 digits in groups of four make 16 groups with 15 spaces between them.
    EXPECT_EQ(formatted.size(), 64 + 15);
    EXPECT_EQ(formatted.count(u' '), 15);
    EXPECT_EQ(formatted, formatted.toUpper());
    // Nine digits show that the last group may be short and gets no trailing space.
    EXPECT_EQ(formatFingerprint(QStringLiteral("abcdef123")), QStringLiteral("ABCD EF12 3"));
}

TEST(TlsHosts, Classification)
{
    // The endings are compared as whole labels and without regard to case: office.LAN is private,
    // while pbxlan.com merely contains the letters. A bare internal counts too, as does the
    // address 10.0.0.1.
    const std::pair<const char *, bool> privateHosts[] = {
        {"pbx.internal", true}, {"pbx.office.LAN", true}, {"pbx.home.arpa", true},
        {"pbx.local", true},    {"10.0.0.1", true},       {"pbx.example.com", false},
        {"internal", true},     {"pbxlan.com", false},
    };
    for (const auto &[host, expected] : privateHosts)
        EXPECT_EQ(isPrivateTlsHost(QString::fromLatin1(host)), expected) << host;

    // A gateway name starts with a label of exactly 12 base32 characters, in either case, followed
    // by at least two more labels, and must not be private. The last row has only 11 characters.
    const std::pair<const char *, bool> gatewayHosts[] = {
        {"abcdefgh2345.gw.example.com", true},  {"ABCDEFGH2345.gw.example.com", true},
        {"abcdefgh2345.example", false},        // only one more label
        {"abcdefgh2345.office.lan", false},     // private
        {"abcdefgh1345.gw.example.com", false}, // '1' is not base32
        {"abcdefgh234.gw.example.com", false},
    };
    for (const auto &[host, expected] : gatewayHosts)
        EXPECT_EQ(isGatewayMobileHost(QString::fromLatin1(host)), expected) << host;

    // The support host is the same name with support- put before its first label.
    EXPECT_EQ(gatewaySupportAuthorityUri(QStringLiteral("abcdefgh2345.gw.example.com")).toString(),
              QStringLiteral("https://support-abcdefgh2345.gw.example.com/halvestra-ca.crt"));
    // Moving from http to https drops the port, because 8080 belonged to the plain service; an
    // address that is already https keeps its port, as the next check shows.
    EXPECT_EQ(secureApiUrl(QStringLiteral("http://10.0.0.1:8080/api")),
              QStringLiteral("https://10.0.0.1/api"));
    EXPECT_EQ(secureApiUrl(QStringLiteral("https://10.0.0.1:8443/api")),
              QStringLiteral("https://10.0.0.1:8443/api"));
    EXPECT_EQ(secureApiUrl(QStringLiteral("http://pbx.local/api")),
              QStringLiteral("https://pbx.local/api"));
}

// Three servers stand for the three places a download tries. No route for the certificate is set
// here, so a server answers with it only if the test adds one.
class AuthorityDownload : public ::testing::Test
{
protected:
    // The PBX's API port, its "default" http port and its "default" https port.
    FakeHttpServer api, plain, secure;
    AuthorityDownloadLimits limits;

    void SetUp() override
    {
        // None of the three offers a verifiable channel: one certificate is self-signed, one
        // server has no TLS, and one certificate has expired. A fetcher that insisted on valid
        // certificates would fail these tests.
        ASSERT_TRUE(api.listen(TestPki::instance().selfSigned));
        ASSERT_TRUE(plain.listen());
        ASSERT_TRUE(secure.listen(TestPki::instance().expiredA));
        // A handshake under the sanitizer on a busy machine can take longer than a real PBX may.
        limits.timeout = waitBudget(1500ms);
        // The real default ports can't be counted on in a test, so the limits point the fetcher at
        // the ports the servers were given.
        limits.httpPort = plain.port();
        limits.httpsPort = secure.port();
    }

    PbxAuthorityResult fetch(const QString &address)
    {
        return runSync(HttpPbxAuthorityFetcher(limits).fetch(address));
    }
};

TEST_F(AuthorityDownload, CandidatesInOrderWithoutDuplicates)
{
    AuthorityDownloadLimits standard;
    HttpPbxAuthorityFetcher fetcher(standard);
    // The address's own origin comes first, then plain http and https on their default ports. The
    // path /api is replaced, not extended.
    EXPECT_EQ(fetcher.candidates(QStringLiteral("https://10.0.0.1:8443/api")),
              (QList<QUrl>{QUrl(QStringLiteral("https://10.0.0.1:8443/halvestra-ca.crt")),
                           QUrl(QStringLiteral("http://10.0.0.1/halvestra-ca.crt")),
                           QUrl(QStringLiteral("https://10.0.0.1/halvestra-ca.crt"))}));
    // The origin of this address equals the default http candidate, so it is listed once and two
    // entries remain instead of three.
    EXPECT_EQ(fetcher.candidates(QStringLiteral("http://pbx.local/api")),
              (QList<QUrl>{QUrl(QStringLiteral("http://pbx.local/halvestra-ca.crt")),
                           QUrl(QStringLiteral("https://pbx.local/halvestra-ca.crt"))}));
}

TEST_F(AuthorityDownload, SelfSignedApiServerStillServesTheCa)
{
    // The channel is not verified here: the pin judges the content.
    api.route("GET", "/halvestra-ca.crt", serveText(TestPki::instance().caA.certificatePem));
    const auto result = fetch(api.origin() + QStringLiteral("/api"));
    ASSERT_TRUE(result.isFound());
    EXPECT_EQ(certificatePin(result.text), derPin(TestPki::instance().caA));
    // The first candidate delivered, so the next one must not be asked.
    EXPECT_TRUE(plain.requests().isEmpty());
}

TEST_F(AuthorityDownload, FallsBackToPlainHttpOnTheDefaultPort)
{
    plain.route("GET", "/halvestra-ca.crt", serveText(TestPki::instance().caB.certificatePem));
    const auto result = fetch(api.origin() + QStringLiteral("/api"));
    ASSERT_TRUE(result.isFound());
    // The API server has no such file and is asked exactly once before the fetcher moves on; the
    // third candidate is then no longer needed.
    EXPECT_EQ(api.requestsTo(QStringLiteral("/halvestra-ca.crt")).size(), 1);
    EXPECT_TRUE(secure.requests().isEmpty());
}

TEST_F(AuthorityDownload, ExpiredCertificateDoesNotStopTheDownload)
{
    // Only the last candidate has the file, so the fetcher must get past two failures and then
    // accept the expired certificate.
    secure.route("GET", "/halvestra-ca.crt", serveText(TestPki::instance().caA.certificatePem));
    EXPECT_TRUE(fetch(api.origin() + QStringLiteral("/api")).isFound());
}

TEST_F(AuthorityDownload, MissingWinsOverUnreachable)
{
    // 404 from the API port; the other two candidates never answer.
    plain.route("GET", "/halvestra-ca.crt", [](const HttpRequest &) {
        // This candidate is given up only when the time limit in limits runs out.
        return HttpResponse::ofMode(HttpResponse::Mode::silent);
    });
    secure.route("GET", "/halvestra-ca.crt", [](const HttpRequest &) {
        return HttpResponse::ofMode(HttpResponse::Mode::close);
    });
    // One server did answer that the file isn't there, and that says more than two that gave no
    // answer, even though they were tried later.
    EXPECT_EQ(fetch(api.origin() + QStringLiteral("/api")).kind, PbxAuthorityResult::Kind::missing);
}

TEST_F(AuthorityDownload, AllUnreachable)
{
    for (FakeHttpServer *server : {&api, &plain, &secure})
        server->setFallback(
            [](const HttpRequest &) { return HttpResponse::ofMode(HttpResponse::Mode::close); });
    // Without a single usable answer nothing is known about the file, so the result must not be
    // missing.
    EXPECT_EQ(fetch(api.origin() + QStringLiteral("/api")).kind,
              PbxAuthorityResult::Kind::unreachable);
}

TEST_F(AuthorityDownload, BodyLimits)
{
    const QByteArray pem = TestPki::instance().caA.certificatePem;
    // Exactly 16 KiB: read in full and judged by its pin.
    QByteArray exact = pem + QByteArray(16384 - pem.size(), '\n');
    // Guards the arithmetic of the padding. The added line breaks lie outside the certificate
    // block and leave its pin unchanged.
    ASSERT_EQ(exact.size(), 16384);
    api.route("GET", "/halvestra-ca.crt", serveText(exact));
    // Both fallbacks stay out of reach for the whole test, so each result below comes from the API
    // server alone.
    plain.setFallback(
        [](const HttpRequest &) { return HttpResponse::ofMode(HttpResponse::Mode::close); });
    secure.setFallback(
        [](const HttpRequest &) { return HttpResponse::ofMode(HttpResponse::Mode::close); });
    EXPECT_TRUE(fetch(api.origin() + QStringLiteral("/api")).isFound());

    // 20 KiB: not read to the end, missing.
    api.route("GET", "/halvestra-ca.crt",
              serveText(pem + QByteArray(20 * 1024 - pem.size(), '\n')));
    // The whole certificate lies at the start of the body, yet an answer of 20480 bytes, above the
    // limit of 16384, is dropped altogether and not cut short and used.
    EXPECT_EQ(fetch(api.origin() + QStringLiteral("/api")).kind, PbxAuthorityResult::Kind::missing);

    // A head followed by silence is a time limit: unreachable.
    api.route("GET", "/halvestra-ca.crt", [](const HttpRequest &) {
        HttpResponse response = HttpResponse::bytes(QByteArray(100, 'x'), "text/plain");
        response.mode = HttpResponse::Mode::headThenStall;
        return response;
    });
    // A head with status 200 is not enough: a body that never completes counts like a server that
    // didn't answer.
    EXPECT_EQ(fetch(api.origin() + QStringLiteral("/api")).kind,
              PbxAuthorityResult::Kind::unreachable);

    // A body that holds no certificate: missing.
    api.route("GET", "/halvestra-ca.crt", serveText("hello"));
    EXPECT_EQ(fetch(api.origin() + QStringLiteral("/api")).kind, PbxAuthorityResult::Kind::missing);
}

TEST(GatewayAuthorityDownload, UsesNormalCertificateChecks)
{
    FakeHttpServer support;
    // The server's certificate comes from caA while the file it serves is caB, so trust in the
    // channel and the content delivered can't be confused.
    ASSERT_TRUE(support.listen(TestPki::instance().leafA));
    support.route("GET", "/halvestra-ca.crt", serveText(TestPki::instance().caB.certificatePem));
    const QUrl url(support.origin(QStringLiteral("localhost")) +
                   QStringLiteral("/halvestra-ca.crt"));
    // Ignores the gateway name and always leads to the local server, so the name gw passed below
    // has no effect on the address.
    const auto builder = [url](const QString &) { return url; };
    AuthorityDownloadLimits limits;
    limits.timeout = 3s;

    // System trust: the test CA is unknown, so the support host is out of reach.
    EXPECT_EQ(
        runSync(HttpPbxGatewayAuthorityFetcher(limits, builder).fetch(QStringLiteral("gw"))).kind,
        PbxAuthorityResult::Kind::unreachable);
    // With its issuer trusted the same host serves the CA.
    const auto found =
        runSync(HttpPbxGatewayAuthorityFetcher(limits, builder,
                                               pinnedSecurityContext(TestPki::instance().caA.pem()))
                    .fetch(QStringLiteral("gw")));
    // Only the trusted issuer differs from the attempt above, so the certificate check alone
    // decided that one.
    EXPECT_TRUE(found.isFound());
}
