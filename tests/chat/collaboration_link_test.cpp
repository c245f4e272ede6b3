/*
 * Checks how the link to the PBX's chat is decided: pending, ready with a client, or unavailable
 * with a reason. The tests sign in with an address and perhaps a trust, choose which authority
 * certificate the fake PBX serves or whether it is down, then read the link as text. Downloads and
 * retries involve real requests, so results are awaited, while the retry interval runs on the
 * manual clock. Stored trust outlives a restart, so tests that need a fresh start clear the
 * storage first.
 */
#include "chat_test_app.h"

#include "features/auth/auth_controller.h"
#include "features/chat/chat_api.h"
#include "features/chat/collaboration_link_controller.h"
#include "platform/api/api_client.h"
#include "platform/api/api_exception.h"
#include "platform/api/pbx_tls.h"
#include "platform/foreground/app_foreground.h"
#include "platform/session/secure_session_store.h"

#include "support/fake_pbx/fake_pbx.h"
#include "support/fake_pbx/fake_pbx_chat.h"
#include "support/run_sync.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

const QString token = QStringLiteral("link-token");

// Turns the link into one string so that tables can compare state, first-use flag and failure
// reason together, and a mismatch prints readably.
QString describe(const CollaborationLink &link)
{
    if (std::holds_alternative<LinkPending>(link))
        return QStringLiteral("pending");
    if (const auto *ready = std::get_if<LinkReady>(&link))
        return ready->firstUseTrust ? QStringLiteral("ready, trusted on first use")
                                    : QStringLiteral("ready");
    return QStringLiteral("unavailable: ") + debugName(std::get<LinkUnavailable>(link).failure);
}

class CollaborationLinkTest : public ::testing::Test
{
protected:
    CollaborationLink link() { return app.container().read(collaborationLinkProvider)->state(); }
    // Waits until the link has been decided (or the wait ends) and describes it.
    QString decided()
    {
        // If the wait runs out the result is "pending", so the caller's comparison fails with a
        // readable value.
        waitUntil([&] { return !std::holds_alternative<LinkPending>(link()); }, 5s);
        return describe(link());
    }
    // For checks that nothing happens: gives a request that should not exist time to arrive.
    void settle()
    {
        waitUntil([] { return false; }, 300ms);
    }
    // Signs in and makes the link, as its first watcher would.
    void signIn(const QString &address, std::shared_ptr<const PbxTrust> trust = nullptr)
    {
        app.signIn(address, token, std::move(trust));
        link();
    }
    // Counts requests at the main fake PBX only; those to a second one made inside a test are not
    // included.
    int downloads()
    {
        return int(pbx.server().requestsTo(QStringLiteral("/halvestra-ca.crt")).size());
    }
    std::shared_ptr<const PbxTrust> storedTrust()
    {
        // Reads through the current container's store, so after a restart it shows what was really
        // saved.
        return runSync(app.container().read(secureSessionStoreProvider)->readTrust());
    }

    // The chat fake and the app refer to the PBX, so it is declared first and destroyed last.
    FakePbx pbx;
    FakePbxChat chat{pbx};
    ChatTestApp app{pbx};
};

} // namespace

TEST_F(CollaborationLinkTest, SignedOutStaysPendingWithoutTriggers)
{
    EXPECT_EQ(describe(link()), QStringLiteral("pending"));
    // Without a session neither a network return nor a minute on the clock may start an attempt,
    // so no timer and no request may appear.
    app.network->pulse();
    app.clock.advance(1min);
    settle();
    EXPECT_EQ(describe(link()), QStringLiteral("pending"));
    EXPECT_EQ(app.clock.activeTimers(), 0);
    EXPECT_TRUE(pbx.server().requests().isEmpty());
    EXPECT_EQ(app.container().read(collaborationClientProvider), nullptr);
}

TEST_F(CollaborationLinkTest, APublicHttpsHostUsesTheSignedInClientAtOnce)
{
    // The fake PBX does not serve this address. The link is ready without a download and hands out
    // the very same client object as the signed-in session.
    signIn(QStringLiteral("https://pbx.example.com/api"));
    EXPECT_EQ(decided(), QStringLiteral("ready"));
    EXPECT_EQ(std::get<LinkReady>(link()).client,
              app.container().read(authenticatedClientProvider));
    EXPECT_EQ(downloads(), 0);
}

// Without a stored trust: the address decides whether the PBX's authority is needed.
TEST_F(CollaborationLinkTest, WithoutAStoredTrust)
{
    FakePbx plain(std::nullopt);
    struct Case
    {
        const char *name;
        std::function<QString()> address;
        QByteArray authority;
        QString link;
        bool learned;
    };
    const QByteArray caA = TestPki::instance().caA.certificatePem;
    // The two fallbacks differ: without a served authority a private https address still becomes
    // ready, but a plain http address has no secure way in and ends as unavailable. Only a served
    // authority is learned and stored.
    const Case cases[] = {
        {"private https host, authority served", [&] { return pbx.apiUrl(); }, caA,
         "ready, trusted on first use", true},
        {"private https host, no authority", [&] { return pbx.apiUrl(); }, "", "ready", false},
        {"plain http, authority served", [&] { return plain.apiUrl(); }, caA,
         "ready, trusted on first use", true},
        {"plain http, no authority", [&] { return plain.apiUrl(); }, "",
         "unavailable: LinkFailure.noCertificate", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Storage is emptied before the restart so that the new container cannot find the trust
        // learned by the previous case.
        app.storage->values.clear();
        app.restart();
        pbx.authorityPem = plain.authorityPem = c.authority;
        signIn(c.address());
        EXPECT_EQ(decided(), c.link);
        const auto trust = storedTrust();
        EXPECT_EQ(bool(trust), c.learned);
        if (trust) {
            // A learned trust is marked as first use and pins the served CA; no public host is
            // known at this point.
            EXPECT_TRUE(trust->firstUse);
            EXPECT_EQ(trust->tlsPin, *certificatePin(TestPki::instance().caA.pem()));
            EXPECT_EQ(trust->publicHost, std::nullopt);
        }
    }
    // The pinned client of an http address goes to https on 443.
    app.storage->values.clear();
    app.restart();
    plain.authorityPem = caA;
    signIn(plain.apiUrl());
    ASSERT_EQ(decided(), QStringLiteral("ready, trusted on first use"));
    EXPECT_EQ(std::get<LinkReady>(link()).client->baseUrl(),
              QStringLiteral("https://127.0.0.1/api"));
}

TEST_F(CollaborationLinkTest, ALearnedTrustServesChatAndIsReusedWithoutADownload)
{
    signIn(pbx.apiUrl());
    ASSERT_EQ(decided(), QStringLiteral("ready, trusted on first use"));
    EXPECT_EQ(downloads(), 1);
    const auto client = app.container().read(collaborationClientProvider);
    ASSERT_TRUE(client);
    chat.addPerson(QStringLiteral("Anna"), QStringLiteral("102"));
    // A real request through the link's client shows that the learned authority is enough for the
    // TLS connection.
    EXPECT_EQ(runSync(ChatApi(client).people()).size(), 1);

    app.restart();
    // The trust is read back from storage after the restart, which proves it was saved. The
    // download count stays at 1, and the first-use mark survives as well.
    signIn(pbx.apiUrl(), storedTrust());
    EXPECT_EQ(decided(), QStringLiteral("ready, trusted on first use"));
    EXPECT_EQ(downloads(), 1);
}

// With a stored trust: its own authority if it still matches the pin, else the PBX's.
TEST_F(CollaborationLinkTest, WithAStoredTrust)
{
    struct Case
    {
        const char *name;
        bool storedAuthority;
        bool pbxDown;
        QByteArray served;
        QString link;
        int downloads;
    };
    const QByteArray caA = TestPki::instance().caA.certificatePem;
    const QByteArray caB = TestPki::instance().caB.certificatePem;
    // A count of -1 means the downloads are not checked. In the first case the PBX is down and set
    // to serve another authority, yet the link is ready because the stored one still matches the
    // pin. With a pin only, the download decides: the same CA gives ready, another gives
    // certificateChanged and none gives noCertificate.
    const Case cases[] = {
        {"authority kept", true, true, caB, "ready", 0},
        {"pin only, PBX unreachable", false, true, caA, "pending", -1},
        {"pin only, no authority served", false, false, "",
         "unavailable: LinkFailure.noCertificate", 1},
        {"pin only, another authority served", false, false, caB,
         "unavailable: LinkFailure.certificateChanged", 1},
        {"pin only, the same authority served", false, false, caA, "ready", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        app.storage->values.clear();
        app.restart();
        // Requests are cleared for each case, so the expected download counts are not running
        // totals.
        pbx.server().clearRequests();
        pbx.down = c.pbxDown;
        pbx.authorityPem = c.served;
        // The helper returns a const trust, so it is copied before the public host is added. That
        // host must still be there afterwards, showing that adopting an authority keeps the other
        // fields.
        auto trust = std::make_shared<PbxTrust>(*ChatTestApp::trustOfCaA(false, c.storedAuthority));
        trust->publicHost = QStringLiteral("pbx.example.com");
        signIn(pbx.apiUrl(), trust);
        // An unreachable PBX leaves the link pending with a retry on the clock.
        waitUntil([&] {
            return app.clock.activeTimers() > 0 || !std::holds_alternative<LinkPending>(link());
        });
        EXPECT_EQ(describe(link()), c.link);
        if (c.downloads >= 0) {
            EXPECT_EQ(downloads(), c.downloads);
        }
        const auto stored = storedTrust();
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->firstUse, false);
        EXPECT_EQ(stored->publicHost, QStringLiteral("pbx.example.com"));
        // Only the matching download is adopted into the stored trust.
        EXPECT_EQ(stored->authority.has_value(),
                  c.storedAuthority || c.link == QStringLiteral("ready"));
    }
    pbx.down = false;
}

TEST_F(CollaborationLinkTest, RetriesRunOnlyInTheForeground)
{
    pbx.down = true;
    signIn(pbx.apiUrl());
    // One active timer is the sign that the first attempt has failed and its retry is scheduled;
    // moving the clock earlier would miss it.
    ASSERT_TRUE(waitUntil([&] { return app.clock.activeTimers() == 1; }));
    EXPECT_EQ(describe(link()), QStringLiteral("pending"));

    // In the background the retry timer fires, tries nothing and is not renewed.
    pbx.down = false;
    app.lifecycle->set(AppLifecycleState::hidden);
    const qsizetype before = pbx.server().requests().size();
    app.clock.advance(15s);
    settle();
    EXPECT_EQ(pbx.server().requests().size(), before);
    EXPECT_EQ(app.clock.activeTimers(), 0);
    EXPECT_EQ(describe(link()), QStringLiteral("pending"));

    // Back in front it decides at once.
    app.lifecycle->set(AppLifecycleState::resumed);
    EXPECT_EQ(decided(), QStringLiteral("ready, trusted on first use"));
}

TEST_F(CollaborationLinkTest, ThePendingLinkIsRetriedEveryFifteenSecondsAndOnNetworkReturns)
{
    pbx.down = true;
    signIn(pbx.apiUrl());
    ASSERT_TRUE(waitUntil([&] { return app.clock.activeTimers() == 1; }));
    // At 14 s the first retry is still waiting; the next second completes the 15 s and fires it.
    app.clock.advance(14s);
    settle();
    EXPECT_EQ(app.clock.activeTimers(), 1);
    app.clock.advance(1s);
    // The retry failed again and scheduled the next one.
    ASSERT_TRUE(waitUntil([&] { return app.clock.activeTimers() == 1; }));
    pbx.down = false;
    // The pulse arrives with the new retry still pending, so the link is decided without waiting
    // another 15 s.
    app.network->pulse();
    EXPECT_EQ(decided(), QStringLiteral("ready, trusted on first use"));
}

TEST_F(CollaborationLinkTest, RefusalsChangeOnlyAReadyLink)
{
    const ApiException insecure(403, QStringLiteral("COLLABORATION_INSECURE_TRANSPORT"), "x");
    const ApiException rejected = ApiException::certificateRejected();
    // A refused transport or certificate says something about the link itself, whereas an
    // unreachable server does not and must not count as a refusal.
    EXPECT_TRUE(isTransportRefusal(insecure));
    EXPECT_TRUE(isTransportRefusal(rejected));
    EXPECT_FALSE(isTransportRefusal(ApiException::unavailable()));

    pbx.down = true;
    signIn(pbx.apiUrl());
    ASSERT_TRUE(waitUntil([&] { return app.clock.activeTimers() == 1; }));
    // The link is still pending, so there is no decision for the refusal to overturn.
    app.container().read(collaborationLinkProvider)->reportRefused(rejected);
    EXPECT_EQ(describe(link()), QStringLiteral("pending"));

    pbx.down = false;
    app.network->pulse();
    ASSERT_EQ(decided(), QStringLiteral("ready, trusted on first use"));
    app.container().read(collaborationLinkProvider)->reportRefused(insecure);
    EXPECT_EQ(describe(link()), QStringLiteral("unavailable: LinkFailure.noCertificate"));
    // The link is already unavailable, so the second refusal is ignored and the first reason
    // stays.
    app.container().read(collaborationLinkProvider)->reportRefused(rejected);
    EXPECT_EQ(describe(link()), QStringLiteral("unavailable: LinkFailure.noCertificate"));
    EXPECT_EQ(app.container().read(collaborationClientProvider), nullptr);

    // Only a trigger decides again.
    app.clock.advance(1min);
    EXPECT_EQ(describe(link()), QStringLiteral("unavailable: LinkFailure.noCertificate"));
    app.network->pulse();
    // Waits for ready explicitly: the link is not pending here, so decided() could return at once
    // with the old failure.
    EXPECT_TRUE(waitUntil([&] { return std::holds_alternative<LinkReady>(link()); }));
    app.container().read(collaborationLinkProvider)->reportRefused(rejected);
    EXPECT_EQ(describe(link()), QStringLiteral("unavailable: LinkFailure.certificateChanged"));
}

TEST_F(CollaborationLinkTest, SigningOutDropsTheLinkAndItsRetries)
{
    pbx.down = true;
    signIn(pbx.apiUrl());
    ASSERT_TRUE(waitUntil([&] { return app.clock.activeTimers() == 1; }));
    app.signOut();
    EXPECT_EQ(describe(link()), QStringLiteral("pending"));
    // The link reads as pending at once, but its retry timer is given time to disappear.
    EXPECT_TRUE(waitUntil([&] { return app.clock.activeTimers() == 0; }));
    // With the PBX up again, a retry that survived signing out would succeed and change the link.
    pbx.down = false;
    app.network->pulse();
    app.clock.advance(1min);
    settle();
    EXPECT_EQ(describe(link()), QStringLiteral("pending"));
}

TEST(AppForegroundTest, ForegroundIsResumedOrInactive)
{
    auto lifecycle = std::make_shared<ManualLifecycle>();
    AppForeground foreground(lifecycle);
    // An unknown lifecycle counts as foreground, so work is not held back before the platform has
    // reported anything.
    EXPECT_TRUE(foreground.state()); // nothing reported yet
    struct Case
    {
        AppLifecycleState state;
        bool foreground;
    };
    // The expected value flips at every step, starting from true, so a state that failed to update
    // would be caught in each case. Inactive still counts as foreground.
    const Case cases[] = {
        {AppLifecycleState::hidden, false},   {AppLifecycleState::inactive, true},
        {AppLifecycleState::paused, false},   {AppLifecycleState::resumed, true},
        {AppLifecycleState::detached, false},
    };
    for (const Case &c : cases) {
        lifecycle->set(c.state);
        EXPECT_EQ(foreground.state(), c.foreground) << int(c.state);
    }
}
