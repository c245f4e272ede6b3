/*
 * Two tests cover the page shown when the PBX cannot be used. One builds the page directly and
 * hands it each failure in turn, comparing title, body, tone and optional rows; the other reaches
 * it through an app start with a stored pin that does not match. That second test then follows
 * both ways out, the retry into the app and the sign-out to the first run. It starts the app
 * twice, so the storage has to be replaced and filled again between the runs.
 */
#include "sign_in_fixture.h"

#include "app/router/router.h"
#include "app/screens/connect/desktop_auth_frame.h"
#include "app/screens/connect/desktop_first_run_screen.h"
#include "app/screens/connect/offline_screen.h"
#include "design/pbx_button.h"
#include "design/pbx_icon_tile.h"
#include "features/auth/auth_controller.h"
#include "l10n/api_messages.h"
#include "l10n/app_localizations.h"
#include "l10n/device_copy.h"
#include "platform/session/secure_session_store.h"
#include "platform/session/stored_session.h"
#include "support/run_sync.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

using namespace halvestra;
using namespace std::chrono_literals;

// The PBX knows the session the tests store.
class OfflinePage : public SignInPages
{
protected:
    OfflinePage() { pbx.sessions.insert(QStringLiteral("t0k"), QStringLiteral("dev-1")); }
};

// One screen instance goes through all the cases, so a row left over from the previous failure is
// caught as well as a missing one.
TEST_F(OfflinePage, EachFailureHasItsTitleToneAndRows)
{
    start(en());
    auto *screen = new OfflineScreen(*container, &window);
    EXPECT_FALSE(screen->failure()) << "outside the offline state: the no-failure variant";
    // Bodies taken from this copy check that the screen picks the right text; the titles and tips
    // spelled out below also pin the wording.
    const DeviceCopy copy(en(), true);
    const QString whatYouCanDo = QStringLiteral("What you can do");
    const QString wifi =
        QStringLiteral("The PBX may work only on the company network. Switch to the office Wi-Fi.");
    struct Case
    {
        std::optional<PbxLinkFailure> failure;
        QString title;
        QString body;
        PbxTileTone tone;
        QStringList extra;
    };
    QList<Case> cases = {
        {std::nullopt, "No connection to the PBX", copy.offlineBody(), PbxTileTone::muted, {wifi}},
        {PbxLinkFailure::httpsUnreachable,
         "The PBX does not answer securely",
         copy.linkHttpsBody(),
         PbxTileTone::warning,
         {whatYouCanDo, "Try again in a few minutes. The PBX may have been updating.",
          "If it keeps happening, ask your administrator to check the PBX certificate."}},
        {PbxLinkFailure::certificateChanged,
         "The PBX certificate has changed",
         copy.linkCertificateChangedBody(),
         PbxTileTone::destructive,
         {copy.linkCertificateAskAdmin()}},
    };
    // These five differ only in the body: same title, same tone, no extra rows. With the three
    // above they make eight cases.
    for (const PbxLinkFailure other :
         {PbxLinkFailure::unreachable, PbxLinkFailure::noCertificate,
          PbxLinkFailure::certificateRejected, PbxLinkFailure::insecureAddress,
          PbxLinkFailure::gatewayCertificateRejected}) {
        cases.append({other,
                      "No secure connection to the PBX",
                      pbxLinkMessage(en(), other),
                      PbxTileTone::destructive,
                      {}});
    }
    const QStringList allExtras = {whatYouCanDo, wifi, copy.linkCertificateAskAdmin()};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.failure ? toString(*c.failure).toStdString() : "none");
        screen->showFailure(c.failure);
        // Read again after each showFailure, since an earlier list would describe the previous
        // case.
        const QStringList texts = textsUnder(screen);
        EXPECT_TRUE(texts.contains(c.title));
        EXPECT_TRUE(texts.contains(c.body));
        EXPECT_EQ(screen->tileTone(), c.tone);
        // Comparing two booleans checks both directions: for certificateChanged the administrator
        // row must be there, while the Wi-Fi hint and the "What you can do" heading must not.
        for (const QString &extra : allExtras)
            EXPECT_EQ(texts.contains(extra), c.extra.contains(extra)) << extra.toStdString();
        // The two tips under "What you can do" are not in allExtras, so their presence is checked
        // here.
        for (const QString &extra : c.extra)
            EXPECT_TRUE(texts.contains(extra)) << extra.toStdString();
        EXPECT_TRUE(texts.contains("Try again"));
        EXPECT_TRUE(texts.contains("Sign out"));
    }
}

TEST_F(OfflinePage, TryAgainRestoresAndSignOutLeadsToTheFirstRun)
{
    // The stored pin names CA B while the PBX shows CA A: not trusted, so offline.
    storeSession(TestPki::instance().caB);
    startStored(en());
    ASSERT_TRUE(waitUntil([&] { return router()->location() == u"/offline"; }, 10s));
    auto *screen = page<OfflineScreen>();
    ASSERT_TRUE(screen);
    // A pin that never matched is reported as rejected, which is a different failure from
    // certificateChanged.
    EXPECT_EQ(screen->failure(), PbxLinkFailure::certificateRejected);
    EXPECT_FALSE(qobject_cast<DesktopAuthFrame *>(visiblePage())) << "shown without the frame";
    photograph(QStringLiteral("offline-certificate-en.png"));

    // The keychain now holds the right pin: "Try again" shows the splash, then the app.
    runSync(SecureSessionStore(storage).writeTrust(trustOf(TestPki::instance().caA)));
    screen->retryButton()->click();
    // The click changes the state and the location before it returns. These checks come without a
    // wait, because the app moves on from the splash once the event loop runs.
    EXPECT_EQ(auth()->state().kind, AuthKind::loading);
    EXPECT_EQ(router()->location(), "/splash");
    ASSERT_TRUE(waitUntil([&] { return router()->location() == u"/history"; }, 10s));

    // Offline again (a keychain without the identity cached by that run), then signed out: the
    // desktop's first run follows.
    TearDown();
    // The order matters: storeSession fills the storage that startStored then reads. GoogleTest
    // calls TearDown once more at the end, so it has to stand being called twice.
    storage = std::make_shared<InMemorySecureKeyValueStorage>();
    storeSession(TestPki::instance().caB);
    startStored(pl());
    ASSERT_TRUE(waitUntil([&] { return router()->location() == u"/offline"; }, 10s));
    photograph(QStringLiteral("offline-certificate-pl.png"));
    // Looked up afresh, because the earlier screen pointer belongs to the first run.
    page<OfflineScreen>()->signOutButton()->click();
    ASSERT_TRUE(waitUntil([&] { return router()->location() == u"/connect"; }, 10s));
    // The location alone does not tell which page /connect shows on this platform.
    EXPECT_TRUE(page<DesktopFirstRunScreen>());
}
