// The call screens end to end in the app's root view (desktop form) over the real phone engine:
// provisioned by the fake PBX, registered at Kamailio, talking to colleagues of our own stack and
// to sipp.
#include "end_to_end_fixture.h"

using namespace halvestra;
using talvenet::testing::FacadePhone;

TEST_F(CallScreensEndToEndTest, APeerCallsAndIsAnsweredOnTheCallScreen)
{
    auto bartek = colleague("202");
    EXPECT_TRUE(runSync(bartek->helper->call("101", true)));
    ASSERT_TRUE(openCallScreen());
    ASSERT_TRUE(waitUntil(
        [&] { return texts().filter(QStringLiteral("Incoming call to number")).size() == 1; },
        kWait))
        << texts().join(u'|').toStdString();
    ASSERT_TRUE(clickWhenShown(QStringLiteral("Answer")));
    ASSERT_TRUE(waitUntil([&] { return bartek->hears("call:CONFIRMED"); }, kWait));
    ASSERT_TRUE(shows(QStringLiteral("Connected, 00:00"))) << texts().join(u'|').toStdString();
    app->clock->advance(std::chrono::seconds(3));
    EXPECT_TRUE(shows(QStringLiteral("Connected, 00:03")));

    ASSERT_TRUE(clickWhenShown(QStringLiteral("End call")));
    ASSERT_TRUE(waitUntil([&] { return bartek->hears("call:ENDED"); }, kWait));
    ASSERT_TRUE(waitUntil([&] { return shownCallScreen() == nullptr; }, kWait));
    EXPECT_EQ(status(), PhoneStatus::ready);
}

TEST_F(CallScreensEndToEndTest, DialledCallIsHeldKeyedAndTransferredFromTheScreens)
{
    auto ola = colleague("102");
    auto bartek = colleague("202");

    // The dialer: 102 and Call.
    router()->go(QStringLiteral("/dialer"));
    DialerScreen *dialer = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        dialer = window->findChild<DialerScreen *>();
        return dialer && dialer->isVisible();
    }));
    for (const QString &key : {QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("2")})
        dialer->keypad()->key(key)->click();
    EXPECT_EQ(dialer->number(), QStringLiteral("102"));
    dialer->callButton()->click();
    ASSERT_TRUE(waitUntil([&] { return ola->hears("call:CONFIRMED"); }, kWait));
    ASSERT_TRUE(openCallScreen());
    ASSERT_TRUE(shows(QStringLiteral("Connected, 00:00"))) << texts().join(u'|').toStdString();

    // Mute, hold and resume.
    ASSERT_TRUE(clickWhenShown(QStringLiteral("Mute")));
    ASSERT_TRUE(waitUntil([&] { return phone()->state().isMuted; }));
    ASSERT_TRUE(clickWhenShown(QStringLiteral("Muted")));
    ASSERT_TRUE(waitUntil([&] { return !phone()->state().isMuted; }));
    ASSERT_TRUE(clickWhenShown(QStringLiteral("Hold")));
    ASSERT_TRUE(waitUntil([&] { return ola->hears("call:HOLD"); }, kWait));
    ASSERT_TRUE(shows(QStringLiteral("Call on hold")));
    // Resume is refused while the hold's re-INVITE is still under way; a user presses again.
    ASSERT_TRUE(waitUntil(
        [&] {
            if (CallRoundAction *resume = action(QStringLiteral("Resume")))
                resume->click();
            return ola->hears("call:UNHOLD");
        },
        kWait));
    EXPECT_FALSE(phone()->state().isHeld);

    // Keys reach the peer as RFC 4733 events: 1, 5 and # (event 11).
    ASSERT_TRUE(clickWhenShown(QStringLiteral("Keypad")));
    Keypad *keypad = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // The call screen's own keypad, not the dialer's under it.
        const QList<Keypad *> shown = visible<Keypad>();
        keypad = shown.isEmpty() ? nullptr : shown.last();
        CallScreen *screen = shownCallScreen();
        return keypad && screen && keypad->window()->isVisible() && screen->isAncestorOf(keypad);
    }));
    for (const QString &key : {QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("#")})
        keypad->key(key)->click();
    ASSERT_TRUE(waitUntil([&] { return telephoneEvents(*ola).size() >= 3; }, kWait));
    EXPECT_EQ(telephoneEvents(*ola), (QList<int>{1, 5, 11}));
    ASSERT_TRUE(waitUntil([&] { return buttonNamed(QStringLiteral("Hide keypad")) != nullptr; }));
    buttonNamed(QStringLiteral("Hide keypad"))->click();

    // Transfer: the page, Bartek from the team list, Transfer now.
    ASSERT_TRUE(clickWhenShown(QStringLiteral("Transfer")));
    ASSERT_TRUE(waitUntil([&] { return router()->visibleLocation() == u"/call/transfer"; }));
    TransferTargetRow *row = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        row = nullptr;
        for (TransferTargetRow *r : visible<TransferTargetRow>()) {
            if (r->accessibleName().contains(QStringLiteral("Bartek Nowak")))
                row = r;
        }
        return row != nullptr;
    }));
    row->click();
    PbxButton *now = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (now = named<PbxButton>("transfer-now")) != nullptr; }));
    now->click();

    // Ola follows the REFER to Bartek; this side's call ends on her report of success.
    ASSERT_TRUE(waitUntil([&] { return bartek->hears("call:CONFIRMED"); }, kWait));
    ASSERT_TRUE(waitUntil([&] { return status() == PhoneStatus::ready; }, kWait));
    EXPECT_EQ(phone()->state().transferError, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return shownCallScreen() == nullptr; }, kWait));
    EXPECT_EQ(bartek->call->remote_identity(), "102");
}

TEST_F(CallScreensEndToEndTest, ABusyNumberIsShownForEightSeconds)
{
    // sipp plays bob, busy, registered from a port of its own.
    const QString port = QString::number(talvenet::testing::freeUdpPort());
    const auto registered =
        talvenet::testing::runSipp(talvenet::testing::sippScenario(QStringLiteral("reg.xml")),
                                   network->kamailio().sipPort(), {"-p", port});
    ASSERT_EQ(registered.exitCode, 0) << registered.output.toStdString();
    talvenet::testing::SippProcess bob(
        talvenet::testing::sippScenario(QStringLiteral("uas_busy.xml")),
        network->kamailio().sipPort(), {"-p", port});

    unawaited(phone()->call(QStringLiteral("bob")), ignoreTaskError);
    ASSERT_TRUE(shows(QStringLiteral("The number is busy."))) << texts().join(u'|').toStdString();
    EXPECT_EQ(bob.finish().exitCode, 0);
    EXPECT_EQ(shownCallScreen(), nullptr);
    app->clock->advance(std::chrono::milliseconds(7999));
    EXPECT_FALSE(waitUntil([&] { return !texts().contains(QStringLiteral("The number is busy.")); },
                           std::chrono::milliseconds(200)));
    app->clock->advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(
        waitUntil([&] { return !texts().contains(QStringLiteral("The number is busy.")); }));
}
