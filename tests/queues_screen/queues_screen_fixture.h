/*
 * Signs an app in to a fake PBX and shows the queues screen in a window of its own, for the tests
 * that derive from it. SetUp builds the app and the fakes; a test then changes the fakes, calls
 * signIn() and open(), and reads either the controller's state or the visible widgets. Time moves
 * when a test advances the manual clock, and changes at the PBX come in through polls. After a
 * state wait, events are processed before widgets are read.
 */
#pragma once

#include "app/screens/queues/queues_screen.h"
#include "design/pbx_button.h"
#include "design/pbx_empty_state.h"
#include "design/pbx_overlay_layer.h"
#include "design/pbx_overlay_route.h"
#include "design/pbx_text.h"
#include "design/pbx_text_style.h"
#include "design/pbx_theme.h"
#include "features/queues/queue_work_controller.h"
#include "l10n/app_localizations.h"
#include "runtime/platform_capabilities.h"

#include "support/account_fixture/signed_in_app.h"
#include "support/fake_pbx/fake_pbx_directory.h"
#include "support/fake_pbx/fake_pbx_queues.h"
#include "support/screens/screen_finders.h"
#include "support/wait_until.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

// The queues screen in a window of its own, over the real providers signed in to the fake PBX,
// whose clock runs 10 minutes behind the device's (the manual clock).
class QueuesScreenTest : public ::testing::Test, public ScreenFinders
{
protected:
    // Hands the finders of ScreenFinders the window to search; it is null before the first open
    // and after close().
    QWidget *screenWindow() const override { return window.get(); }
    std::unique_ptr<SignedInApp> app;
    std::unique_ptr<FakePbxQueues> queues;
    std::unique_ptr<FakePbxDirectory> directory;
    std::unique_ptr<QWidget> window;
    // Owned by `window`, so close() clears it along with the window.
    halvestra::QueuesScreen *screen = nullptr;
    // Read once, in SetUp: a derived fixture has to change it before calling the base version.
    halvestra::AppOs os = halvestra::AppOs::macos;

    void SetUp() override
    {
        using namespace halvestra;
        loadPbxFonts();
        app = std::make_unique<SignedInApp>(std::vector<ProviderOverride>{
            platformCapabilitiesProvider.overrideWith(
                [os = os](Ref &) { return PlatformCapabilities{os}; }),
        });
        // The fake asks the manual clock anew at each call, so advancing that clock moves the
        // PBX's time and the device's together.
        queues = std::make_unique<FakePbxQueues>(app->pbx,
                                                 [clock = app->clock] { return clock->now(); });
        directory = std::make_unique<FakePbxDirectory>(app->pbx);
        // The default set has one queue logged in and one logged out. A test that needs others
        // changes the fake before the load that is to bring them.
        queues->queues = {FakePbxQueues::queue("q-1", "Sales", "801", true),
                          FakePbxQueues::queue("q-2", "Support", "802", false)};
        queues->pauseReasons = {FakePbxQueues::reason("r-1", "Lunch", "Up to 30 minutes"),
                                FakePbxQueues::reason("r-2", "Training")};
    }
    void TearDown() override
    {
        // The widgets were given the app's container, so they have to go while the app still
        // exists. The events they post on closing are processed before the app goes too.
        window.reset();
        QCoreApplication::processEvents();
        app.reset();
    }

    halvestra::QueueWorkController *controller() const
    {
        return app->container->read(halvestra::queueWorkProvider);
    }
    // Looked up at each call, so a lambda given to waitUntil sees the present state. It returns a
    // reference; copy it to keep or change a state.
    const halvestra::QueueWorkState &state() const { return controller()->state(); }

    // Opens the screen and waits for its first snapshot.
    halvestra::QueuesScreen *open(const char *language = "en", bool waitForWork = true)
    {
        using namespace halvestra;
        window = std::make_unique<QWidget>();
        window->resize(420, 900);
        setPbxTheme(window.get(), PbxTheme::light());
        setLocalizationScope(window.get(), lookupAppLocalizations(QString::fromLatin1(language)));
        screen = new QueuesScreen(*app->container, window.get());
        screen->setGeometry(0, 0, 420, 900);
        window->show();
        if (waitForWork) {
            // EXPECT rather than ASSERT because this function returns a value. Pass false for
            // waitForWork when the load is held or fails, as no work would come.
            EXPECT_TRUE(waitUntil([&] { return state().work && !state().loading; }));
        }
        QCoreApplication::processEvents();
        return screen;
    }
    void close()
    {
        window.reset();
        screen = nullptr;
        QCoreApplication::processEvents();
    }
    // The state changed at the PBX (its version moves on); the screen's next poll brings it.
    void reload()
    {
        // The version goes up first so that the wait below can tell the new snapshot from the old.
        // Five seconds is the polling interval, so a screen has to be open for the snapshot to
        // come.
        ++queues->stateVersion;
        app->clock->advance(std::chrono::seconds(5));
        EXPECT_TRUE(waitUntil(
            [&] { return state().work && state().work->stateVersion == queues->stateVersion; }));
        QCoreApplication::processEvents();
    }
    // Counts requests since the app was made, so tests compare it with an earlier reading.
    int gets() const { return int(app->pbx.server().requestsTo("/api/v1/mobile/queues").size()); }
    QList<HttpRequest> requestsTo(const char *path) const
    {
        return app->pbx.server().requestsTo(QString::fromLatin1(path));
    }

    template<typename W>
    W *only() const
    {
        // A count other than one fails the test but does not stop it: none gives null, and several
        // give the first. The failure is recorded even inside a waitUntil, so don't poll with this
        // for a widget that may not be there yet.
        const QList<W *> all = visible<W>();
        EXPECT_EQ(all.size(), 1);
        return all.isEmpty() ? nullptr : all.first();
    }
    // The title and body of the one empty state shown.
    QStringList emptyTexts() const
    {
        QStringList texts;
        if (auto *empty = only<halvestra::PbxEmptyState>())
            for (auto *t : empty->findChildren<halvestra::PbxText *>())
                texts << t->text();
        return texts;
    }
    halvestra::PbxOverlayRoute *sheet() const
    {
        return halvestra::PbxOverlayLayer::of(window.get())->topRoute();
    }
    // The view of that kind in the open sheet, if any.
    template<typename W>
    W *inSheet() const
    {
        halvestra::PbxOverlayRoute *route = sheet();
        return route ? route->findChild<W *>() : nullptr;
    }
    // Views closed meanwhile are gone, and with them what they watched.
    void flushDeleted() const
    {
        // Processing events outside an event loop does not deliver deferred deletes, so they are
        // sent here by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void shoot(const QString &name)
    {
        const QString dir = QStringLiteral(HALVESTRA_BINARY_DIR "/test-artifacts/queues");
        QDir().mkpath(dir);
        QCoreApplication::processEvents();
        // Fails if the picture cannot be written, and compares it with nothing. An earlier picture
        // of the same name is overwritten.
        EXPECT_TRUE(window->grab().toImage().save(dir + u'/' + name + QStringLiteral(".png")));
    }
};
