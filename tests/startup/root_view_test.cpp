#include "app/app_inputs.h"
#include "app/halvestra_app.h"
#include "app/pages/placeholder_page.h"
#include "app/pages/splash_screen.h"
#include "app/router/app_router.h"
#include "app/router/router_view.h"
#include "app/shell/app_shell.h"
#include "core/platform_capabilities.h"
#include "core/session/secure_session_store.h"
#include "core/storage/in_memory_secure_key_value_storage.h"
#include "design/pbx_headers.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "design/pbx_theme_controller.h"
#include "desktop/desktop_frame.h"
#include "features/phone/minimised_call_frame.h"
#include "l10n/locale_controller.h"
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

class RootView : public ::testing::Test
{
protected:
    void start(AppOs os)
    {
        container = std::make_unique<ProviderContainer>(
            std::vector<ProviderOverride>{secureKeyValueStorageProvider.overrideWithValue(storage),
                                          platformCapabilitiesProvider.overrideWithValue({os})});
        app = std::make_unique<HalvestraApp>(*container);
        app->resize(480, 800);
        app->show();
    }
    void storeSession()
    {
        SecureSessionStore store(storage);
        runSync(
            store.write({QStringLiteral("https://pbx.example:8443/api"), QStringLiteral("t0k")}));
        runSync(store.writeIdentity(QStringLiteral(
            R"({"subscriber":{"id":"1","label":"Ala","primaryNumber":"+48601234567"}})")));
    }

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
    auto *connect = qobject_cast<PlaceholderPage *>(app->routerView()->visiblePage());
    ASSERT_NE(connect, nullptr);
    EXPECT_EQ(connect->name(), QStringLiteral("ConnectScreen"));
    shot = app->grab().toImage();
    EXPECT_TRUE(shot.save(artefact(QStringLiteral("connect.png"))));
    EXPECT_EQ(shot.pixelColor(10, 10), pbxThemeOf(app.get()).colors.background);
    EXPECT_EQ(app->windowTitle(), QStringLiteral("Halvestra"));
}

TEST_F(RootView, StoredSessionRestoresIntoHistory)
{
    storeSession();
    start(AppOs::macos);
    ASSERT_TRUE(waitUntil([&] { return visibleLocation(*container) == u"/history"; }));
    auto *shell = qobject_cast<AppShell *>(app->routerView()->visibleShell());
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(qobject_cast<PlaceholderPage *>(shell->page())->name(),
              QStringLiteral("HistoryScreen"));
    EXPECT_EQ(container->read(signInStatusProvider)->state().primaryNumber,
              QStringLiteral("+48601234567"));
    EXPECT_TRUE(app->grab().toImage().save(artefact(QStringLiteral("history.png"))));
}

TEST_F(RootView, StorageThatNeverAnswersEndsOfflineNotOnTheSplash)
{
    storage->failReads = true;
    container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
        secureKeyValueStorageProvider.overrideWithValue(storage),
        secureStorageRetryDelayProvider.overrideWithValue(std::chrono::milliseconds(1)),
        platformCapabilitiesProvider.overrideWithValue({AppOs::macos})});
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

TEST_F(RootView, FrameAndThemeModeFollowTheRunningSystem)
{
    start(AppOs::macos);
    EXPECT_NE(qobject_cast<DesktopFrame *>(app->frame()), nullptr);
    auto *mode = container->read(desktopThemeModeProvider);
    mode->set(ThemeMode::dark);
    EXPECT_EQ(app->themeController()->mode(), ThemeMode::dark);
    EXPECT_TRUE(app->themeController()->animating()); // a 200 ms cross-fade
    ASSERT_TRUE(waitUntil([&] { return !app->themeController()->animating(); }));
    EXPECT_TRUE(pbxThemeOf(app.get()).isDark());
    mode->set(ThemeMode::light);
    ASSERT_TRUE(waitUntil([&] { return !pbxThemeOf(app.get()).isDark(); }));

    app.reset();
    container.reset();
    start(AppOs::android);
    EXPECT_NE(qobject_cast<MinimisedCallFrame *>(app->frame()), nullptr);
    container->read(desktopThemeModeProvider)->set(ThemeMode::dark);
    EXPECT_EQ(app->themeController()->mode(), ThemeMode::system); // a phone follows the system
}
