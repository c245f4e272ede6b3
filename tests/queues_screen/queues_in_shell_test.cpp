/*
 * Checks how the phone's navigation reaches the queues screen, and that a pull at the top of that
 * screen fetches again. The shell test starts without queues, adds one at the fake PBX, loads, and
 * expects a fifth segment; it then follows the route in and out to see the screen take and give
 * back its share of polling. The pull test needs no shell and runs on the base fixture.
 */
#include "queues_screen_fixture.h"

#include "app/router/app_router.h"
#include "app/router/router_view.h"
#include "app/shell/app_shell.h"

#include "support/run_sync.h"

#include <QScrollArea>
#include <QWheelEvent>

using namespace halvestra;

// The phone's shell: the desktop places its calls views in a layout of its own.
class QueuesInPhoneShellTest : public QueuesScreenTest
{
protected:
    // The base SetUp copies `os` into the provider override, so a value set after that call would
    // have no effect.
    void SetUp() override
    {
        os = AppOs::android;
        QueuesScreenTest::SetUp();
    }
};

TEST_F(QueuesInPhoneShellTest, TheShellOffersQueuesOnceTheAgentHasQueues)
{
    queues->queues = {};
    app->signIn();
    window = std::make_unique<QWidget>();
    setLocalizationScope(window.get(), lookupAppLocalizations(u"en"));
    Router *router = app->container->read(appRouterProvider)->router();
    // A local with `window` as its parent: it is destroyed when the test body ends, before
    // TearDown resets the window, and so is not deleted twice.
    RouterView view(router, window.get());
    router->go(QStringLiteral("/history"));
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<AppShell *>(view.visibleShell()); }));
    auto *shell = qobject_cast<AppShell *>(view.visibleShell());
    const QStringList four{"/history", "/dialer", "/conferences", "/voicemail"};
    // The calls summary loader asks for the queue work once the calls group shows.
    ASSERT_TRUE(waitUntil([&] { return gets() == 1 && state().work && !state().loading; }));
    EXPECT_EQ(shell->segmentPaths(), four); // a snapshot without queues

    queues->queues = {FakePbxQueues::queue("q-1", "Sales", "801", false)};
    // Away from the queues screen no share of polling is held, so the new queue is fetched by a
    // direct load.
    runSync(controller()->load());
    EXPECT_EQ(shell->segmentPaths().size(), 5);
    EXPECT_EQ(shell->segmentPaths().last(), "/queues");

    // The Queues option opens the screen, which polls while it is shown.
    router->go(QStringLiteral("/queues"));
    ASSERT_TRUE(waitUntil([&] { return window->findChild<QueuesScreen *>() != nullptr; }));
    EXPECT_EQ(controller()->pollCount(), 1);
    router->go(QStringLiteral("/history"));
    ASSERT_TRUE(waitUntil([&] {
        // Screens removed by deleteLater() go only when this event is delivered, and the share is
        // counted until then.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return window->findChild<QueuesScreen *>() == nullptr;
    }));
    EXPECT_EQ(controller()->pollCount(), 0);
}

TEST_F(QueuesScreenTest, PullingDownAtTheTopLoadsAgain)
{
    app->signIn();
    open();
    const int before = gets();
    auto *scroll = screen->findChild<QScrollArea *>();
    const QPointF at(100, 100);
    // A positive angle delta of 120 is one wheel notch upwards, which at the top of the list has
    // nothing left to scroll.
    QWheelEvent pull(at, scroll->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120),
                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(scroll->viewport(), &pull);
    ASSERT_TRUE(waitUntil([&] { return gets() == before + 1 && !state().loading; }));
}
