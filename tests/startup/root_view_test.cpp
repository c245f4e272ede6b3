#include "app/desktop/desktop_frame.h"
#include "app/desktop_shell/desktop_shell.h"
#include "app/halvestra_app.h"
#include "app/pages/splash_screen.h"
#include "app/router/app_router.h"
#include "app/router/router_view.h"
#include "app/screens/connect/desktop_auth_frame.h"
#include "app/screens/connect/desktop_first_run_screen.h"
#include "app/screens/history/history_screen.h"
#include "app/screens/phone/minimised_call_frame.h"
#include "app/shell/app_shell.h"
#include "design/pbx_group_header.h"
#include "design/pbx_page_header.h"
#include "design/pbx_screen_intro.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "design/pbx_theme_controller.h"
#include "features/auth/auth_controller.h"
#include "features/auth/sign_in_status.h"
#include "features/desktop/desktop_preferences_controller.h"
#include "l10n/locale_controller.h"
#include "platform/api/pbx_authority.h"
#include "platform/api/pbx_tls.h"
#include "platform/api/pbx_tls_providers.h"
#include "platform/session/secure_session_store.h"
#include "runtime/platform_capabilities.h"
#include "runtime/storage/in_memory_secure_key_value_storage.h"
#include "support/fake_pbx/fake_pbx.h"
#include "support/run_sync.h"
#include "support/wait_until.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

// Screenshots are kept as test artefacts next to the build.
QString artefact(const QString &name)
{
    const QString dir = QStringLiteral(HALVESTRA_BINARY_DIR "/test-artifacts/startup");
    QDir().mkpath(dir);
    return dir + u'/' + name;
}

QString visibleLocation(ProviderContainer &c)
{
    return c.read(appRouterProvider)->router()->visibleLocation();
}

// The root view over the real sign-in state machine, which checks a stored session with the
// fake PBX over TLS pinned to the PBX's own CA.
class RootView : public ::testing::Test
{
protected:
    std::vector<ProviderOverride> overrides(AppOs os)
    {
        AuthorityDownloadLimits limits;
        limits.timeout = std::chrono::seconds(3);
        limits.httpPort = 9; // nothing listens there on loopback
        limits.httpsPort = 9;
        return {secureKeyValueStorageProvider.overrideWithValue(storage),
                secureStorageRetryDelayProvider.overrideWithValue(std::chrono::milliseconds(1)),
                pbxAuthorityFetcherProvider.overrideWithValue(
                    std::make_shared<const HttpPbxAuthorityFetcher>(limits)),
                platformCapabilitiesProvider.overrideWithValue({os})};
    }
    void start(AppOs os)
    {
        container = std::make_unique<ProviderContainer>(overrides(os));
        app = std::make_unique<HalvestraApp>(*container);
        app->resize(480, 800);
        app->show();
    }
    // A session the PBX knows, trusted through the pin of the PBX's CA.
    void storeSession()
    {
        pbx.sessions.insert(QStringLiteral("t0k"), QStringLiteral("dev-1"));
        SecureSessionStore store(storage);
        runSync(store.write({pbx.apiUrl(), QStringLiteral("t0k")}));
        PbxTrust trust;
        trust.tlsPin = *certificatePin(QString::fromLatin1(pbx.authorityPem));
        trust.authority = QString::fromLatin1(pbx.authorityPem);
        runSync(store.writeTrust(trust));
    }

    FakePbx pbx;
    std::shared_ptr<InMemorySecureKeyValueStorage> storage =
        std::make_shared<InMemorySecureKeyValueStorage>();
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<HalvestraApp> app;

    void TearDown() override
    {
        app.reset();
        container.reset();
    }
};

} // namespace

TEST_F(RootView, NoStoredSessionShowsTheSplashThenTheConnectPage)
{
    start(AppOs::macos);
    // The first frame is the splash, before the stored session is read.
    EXPECT_EQ(visibleLocation(*container), QStringLiteral("/splash"));
    auto *splash = qobject_cast<SplashScreen *>(app->routerView()->visiblePage());
    ASSERT_NE(splash, nullptr);
    QImage shot = app->grab().toImage();
    EXPECT_TRUE(shot.save(artefact(QStringLiteral("splash.png"))));
    // The page is the brand colour, away from the logo and spinner.
    EXPECT_EQ(shot.pixelColor(10, 10), pbxThemeOf(app.get()).colors.brand);

    ASSERT_TRUE(waitUntil([&] { return visibleLocation(*container) == u"/connect"; }));
    // The desktop's first run inside the sign-in frame, narrow at this width.
    auto *frame = qobject_cast<DesktopAuthFrame *>(app->routerView()->visiblePage());
    ASSERT_NE(frame, nullptr);
    EXPECT_NE(qobject_cast<DesktopFirstRunScreen *>(frame->page()), nullptr);
    EXPECT_FALSE(frame->isWide());
    shot = app->grab().toImage();
    EXPECT_TRUE(shot.save(artefact(QStringLiteral("connect.png"))));
    EXPECT_EQ(shot.pixelColor(10, 10), pbxThemeOf(app.get()).colors.background);
    EXPECT_EQ(app->windowTitle(), QStringLiteral("Halvestra"));
}

TEST_F(RootView, StoredSessionRestoresIntoHistoryAndSignOutReturnsToConnect)
{
    storeSession();
    start(AppOs::macos);
    ASSERT_TRUE(waitUntil([&] { return visibleLocation(*container) == u"/history"; }));
    // The session was checked with the PBX, not only read from storage.
    ASSERT_EQ(pbx.server().requestsTo(QStringLiteral("/api/v1/mobile/session")).size(), 1);
    // The desktop's own shell lays the history out.
    auto *shell = qobject_cast<DesktopShell *>(app->routerView()->visibleShell());
    ASSERT_NE(shell, nullptr);
    EXPECT_TRUE(waitUntil([&] { return shell->findChild<HistoryScreen *>() != nullptr; }));
    EXPECT_EQ(container->read(signInStatusProvider)->state().primaryNumber,
              pbx.subscriber.primaryNumber);
    EXPECT_TRUE(app->grab().toImage().save(artefact(QStringLiteral("history.png"))));

    // Signing out through the state machine moves the router without any other help.
    runSync(container->read(authControllerProvider)->logout());
    ASSERT_TRUE(waitUntil([&] { return visibleLocation(*container) == u"/connect"; }));
    EXPECT_EQ(app->routerView()->visibleShell(), nullptr);
}

TEST_F(RootView, SessionThePbxRejectsEndsOnTheConnectPage)
{
    storeSession();
    pbx.rejectSessions = true;
    start(AppOs::macos);
    ASSERT_TRUE(waitUntil([&] { return visibleLocation(*container) == u"/connect"; }));
    const AuthState auth = container->read(authControllerProvider)->state();
    EXPECT_EQ(auth.kind, AuthKind::signedOut);
    EXPECT_TRUE(auth.sessionEnded);
}

TEST_F(RootView, StoredSessionWithAPinThatNoLongerMatchesIsNotTrusted)
{
    storeSession();
    // The stored pin names CA B while the PBX still shows a certificate from CA A: the app must
    // not sign in (there is no cached identity, so it has nothing to show).
    PbxTrust other;
    other.tlsPin = *certificatePin(TestPki::instance().caB.pem());
    other.authority = TestPki::instance().caB.pem();
    runSync(SecureSessionStore(storage).writeTrust(other));
    start(AppOs::macos);
    ASSERT_TRUE(waitUntil([&] { return visibleLocation(*container) == u"/offline"; }));
    EXPECT_EQ(container->read(authControllerProvider)->state().kind, AuthKind::offline);
}

TEST_F(RootView, StorageThatNeverAnswersEndsOfflineNotOnTheSplash)
{
    storage->failReads = true;
    container = std::make_unique<ProviderContainer>(overrides(AppOs::macos));
    app = std::make_unique<HalvestraApp>(*container);
    ASSERT_TRUE(waitUntil([&] { return visibleLocation(*container) == u"/offline"; }));
}

TEST_F(RootView, LanguageChoiceRebuildsThePages)
{
    storeSession();
    start(AppOs::ios);
    ASSERT_TRUE(waitUntil([&] { return visibleLocation(*container) == u"/history"; }));
    auto title = [&] {
        auto *shell = qobject_cast<AppShell *>(app->routerView()->visibleShell());
        return shell ? shell->header()->titleView()->text() : QString();
    };
    runSync(container->read(localeControllerProvider)->select(QStringLiteral("en")));
    EXPECT_EQ(title(), QStringLiteral("Calls"));
    runSync(container->read(localeControllerProvider)->select(QStringLiteral("pl")));
    EXPECT_EQ(title(), QStringLiteral("Połączenia"));
    EXPECT_EQ(app->windowTitle(), QStringLiteral("Halvestra"));
}

// The first frame has the default theme; the stored preference takes over once it is read.
TEST_F(RootView, TheStoredThemeIsTakenOnceRead)
{
    storage->values.insert(QString::fromLatin1(desktopPreferencesKey),
                           QStringLiteral(R"({"themeMode":"dark"})"));
    start(AppOs::macos);
    EXPECT_EQ(app->themeController()->mode(), ThemeMode::system);
    ASSERT_TRUE(waitUntil([&] { return app->themeController()->mode() == ThemeMode::dark; }));
}

TEST_F(RootView, FrameAndThemeModeFollowTheRunningSystem)
{
    start(AppOs::macos);
    EXPECT_NE(qobject_cast<DesktopFrame *>(app->frame()), nullptr);
    auto *preferences = container->read(desktopPreferencesProvider);
    const auto theme = [&](ThemeMode mode) {
        runSync(preferences->update([mode](DesktopPreferences p) {
            p.themeMode = mode;
            return p;
        }));
    };
    theme(ThemeMode::dark);
    EXPECT_EQ(app->themeController()->mode(), ThemeMode::dark);
    EXPECT_TRUE(app->themeController()->animating()); // a 200 ms cross-fade
    ASSERT_TRUE(waitUntil([&] { return !app->themeController()->animating(); }));
    EXPECT_TRUE(pbxThemeOf(app.get()).isDark());
    theme(ThemeMode::light);
    ASSERT_TRUE(waitUntil([&] { return !pbxThemeOf(app.get()).isDark(); }));

    app.reset();
    container.reset();
    start(AppOs::android);
    EXPECT_NE(qobject_cast<MinimisedCallFrame *>(app->frame()), nullptr);
    runSync(container->read(desktopPreferencesProvider)->update([](DesktopPreferences p) {
        p.themeMode = ThemeMode::dark;
        return p;
    }));
    EXPECT_EQ(app->themeController()->mode(), ThemeMode::system); // a phone follows the system
}
