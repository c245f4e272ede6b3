/*
 * Runs the app against a fake PBX and shows its views in a window of a given language and size. A
 * test calls makeApp first, since everything that goes through container() needs the app, then
 * sets the phone, asks for a host window, places a view in it and may keep a picture. TearDown
 * takes it all apart again, so one test can go through this several times.
 */
#pragma once

#include "app/desktop/call_window_seams.h"
#include "design/pbx_text_style.h"
#include "design/pbx_theme.h"
#include "features/auth/auth_controller.h"
#include "features/phone/phone_controller.h"
#include "l10n/app_localizations.h"
#include "l10n/locale_controller.h"

#include "support/account_fixture/signed_in_app.h"
#include "support/fake_pbx/fake_pbx_directory.h"
#include "support/fake_pbx/fake_pbx_history.h"
#include "support/phone/phone_state_stand_in.h"
#include "support/run_sync.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

// The app's providers against the fake PBX (its directory and call history) on the manual clock,
// with the phone a stand-in whose state the test sets, and the seams of the compact call windows
// counted.
class DesktopFrameTest : public ::testing::Test
{
protected:
    // Declared before the fakes and the window, so that it is destroyed after them even without
    // TearDown.
    std::unique_ptr<SignedInApp> app;
    std::unique_ptr<FakePbxDirectory> directory;
    std::unique_ptr<FakePbxHistory> history;
    std::unique_ptr<QWidget> window;
    // Shared with the closures given to the providers. TearDown does not set the counters back, so
    // they add up over several apps in one test.
    std::shared_ptr<int> ringStops = std::make_shared<int>(0);
    std::shared_ptr<int> mainOpens = std::make_shared<int>(0);

    void SetUp() override { halvestra::loadPbxFonts(); }
    void TearDown() override
    {
        // The views go first because they use the app, and the events left over run while it still
        // exists. The fakes follow, as they were built on the app's PBX. A second call finds null
        // pointers and does no harm.
        window.reset();
        QCoreApplication::processEvents();
        directory.reset();
        history.reset();
        app.reset();
    }

    void makeApp(bool signIn, std::vector<halvestra::ProviderOverride> extra = {})
    {
        using namespace halvestra;
        std::vector<ProviderOverride> overrides{
            PhoneStateStandIn::provider(),
            desktopRingStopProvider.overrideWithValue(
                std::function<void()>([n = ringStops] { ++*n; })),
            desktopOpenMainProvider.overrideWithValue(
                std::function<void()>([n = mainOpens] { ++*n; })),
        };
        overrides.insert(overrides.end(), extra.begin(), extra.end());
        app = std::make_unique<SignedInApp>(std::move(overrides));
        // Both fakes are in place before signing in or settling lets the app run.
        directory = std::make_unique<FakePbxDirectory>(app->pbx);
        history = std::make_unique<FakePbxHistory>(app->pbx);
        if (signIn)
            app->signIn();
        else
            app->settle();
    }

    halvestra::ProviderContainer &container() { return *app->container; }

    // A window in the language whose texts the views below it take.
    QWidget *host(const char *language, QSize size)
    {
        using namespace halvestra;
        // The language has to be selected before the texts are taken for the window's scope below.
        runSync(container().read(localeControllerProvider)->select(QString::fromLatin1(language)));
        window = std::make_unique<QWidget>();
        setLocalizationScope(window.get(),
                             container().read(localeControllerProvider)->localizations());
        window->resize(size);
        return window.get();
    }
    void place(QWidget *view)
    {
        // The view should be a child of the window: it is laid over the whole of it from the top
        // left corner.
        view->setGeometry(QRect(QPoint(), window->size()));
        window->show();
        settle();
    }

    void setPhone(halvestra::PhoneState state)
    {
        static_cast<PhoneStateStandIn *>(container().read(halvestra::phoneControllerProvider))
            ->set(std::move(state));
        settle();
    }
    static void settle()
    {
        // Handling one event can queue the next, hence several passes. Slower work, such as a
        // timer, needs waitUntil.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // Keeps the window's picture under build/test-artifacts/desktop-frame/.
    void shoot(const QString &name)
    {
        const QString dir = QStringLiteral(HALVESTRA_BINARY_DIR "/test-artifacts/desktop-frame");
        QDir().mkpath(dir);
        settle();
        // The suffix selects the PNG format. A picture that cannot be saved fails the test but
        // does not stop it.
        EXPECT_TRUE(window->grab().toImage().save(dir + u'/' + name + QStringLiteral(".png")));
    }
};
