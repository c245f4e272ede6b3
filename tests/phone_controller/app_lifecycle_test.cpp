// The application's lifecycle and the phone: Qt's states as lifecycle states, and a desktop
// phone that stays online while its window is hidden or never shown.

#include "phone_controller_fixture.h"

using namespace halvestra;
using namespace std::chrono_literals;

TEST(AppLifecycleMapping, QtStatesMapToLifecycleStates)
{
    const struct
    {
        Qt::ApplicationState qt;
        AppLifecycleState state;
    } cases[] = {
        {Qt::ApplicationActive, AppLifecycleState::resumed},
        {Qt::ApplicationInactive, AppLifecycleState::inactive},
        {Qt::ApplicationHidden, AppLifecycleState::hidden},
        {Qt::ApplicationSuspended, AppLifecycleState::paused},
    };
    for (const auto &c : cases)
        EXPECT_EQ(lifecycleOf(c.qt), c.state) << c.qt;
    // Nothing has been reported in a run without windows.
    EXPECT_FALSE(QtAppLifecycle().state());
}

TEST_F(PhoneControllerTest, ADesktopStartedInTheBackgroundGoesOnline)
{
    // "--background": the window is never shown, so the application is not active.
    lifecycle->current = AppLifecycleState::inactive;
    goOnline();
    ring();
    EXPECT_EQ(status(), PhoneStatus::incoming);
}

TEST_F(PhoneControllerTest, ADesktopStaysOnlineWhileHidden)
{
    lifecycle->report(AppLifecycleState::hidden);
    goOnline();
    const int stops = engine->stops;
    lifecycle->report(AppLifecycleState::hidden);
    lifecycle->report(AppLifecycleState::paused);
    settle();
    EXPECT_EQ(status(), PhoneStatus::ready);
    EXPECT_EQ(engine->stops, stops);
    // A network change while hidden still brings it back.
    engine->sendDisconnected();
    Q_EMIT network->changes();
    advance(1s);
    ASSERT_TRUE(waitUntil([&] { return engine->starts.size() == 2; }));
    engine->sendRegistered();
    ring();
    EXPECT_EQ(status(), PhoneStatus::incoming);
}

TEST_F(PhoneControllerTest, APhoneInTheBackgroundWaitsForTheForeground)
{
    makeApp(AppOs::ios);
    lifecycle->current = AppLifecycleState::hidden;
    signIn();
    settle();
    advance(1s);
    EXPECT_EQ(sessionRequests(), 0);
    EXPECT_EQ(status(), PhoneStatus::idle);
    lifecycle->report(AppLifecycleState::resumed);
    ASSERT_TRUE(waitUntil([&] { return engine->starts.size() == 1; }));
    engine->sendRegistered();
    // Coming back to the front while registered starts nothing new.
    lifecycle->report(AppLifecycleState::inactive);
    lifecycle->report(AppLifecycleState::resumed);
    settle();
    EXPECT_EQ(engine->starts.size(), 1);
}

TEST_F(PhoneControllerTest, APhoneWithAnUnknownLifecycleCountsAsInFront)
{
    makeApp(AppOs::ios);
    goOnline();
}

TEST_F(PhoneControllerTest, ReturningToTheFrontReconnectsAnOfflinePhone)
{
    goOnline();
    engine->sendDisconnected();
    lifecycle->report(AppLifecycleState::resumed);
    ASSERT_TRUE(waitUntil([&] { return engine->starts.size() == 2; }));
    EXPECT_EQ(status(), PhoneStatus::connecting);
}
