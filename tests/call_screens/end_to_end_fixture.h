/*
 * Runs call tests with the app's own phone engine against a running Kamailio instead of the
 * scripted engine. SetUp starts the network, has the fake PBX hand out extension 101 for the
 * sign-in, opens the root view and waits until the phone is ready, so a test can begin with a
 * call. The helpers poll the visible widgets for up to kWait, since calls travel over the network
 * and the screen follows later. On the way down the app goes before the network it is registered
 * at.
 */
#pragma once

// The app's root view (desktop form) over the real phone engine: provisioned by the fake PBX,
// registered at Kamailio, with colleagues of our own stack as the other parties.
#include "call_screens/call_screens_fixture.h"

#include "app/desktop/desktop_frame.h"
#include "app/halvestra_app.h"
#include "app/router/app_router.h"
#include "app/screens/call/call_screen.h"
#include "app/screens/call/dialer_button.h"
#include "app/screens/call/dialer_screen.h"
#include "app/screens/call/keypad.h"
#include "app/screens/call/transfer_screen.h"
#include "app/screens/call/transfer_target_row.h"
#include "design/pbx_text.h"
#include "features/phone/phone_media_setup.h"
#include "l10n/locale_controller.h"
#include "runtime/async/unawaited.h"
#include "talvenet/grammar/grammar.h"

#include "support/kamailio/sipp_runner.h"
#include "support/phone_network/phone_network.h"
#include "support/run_sync.h"

inline constexpr auto kWait = std::chrono::seconds(20);

class CallScreensEndToEndTest : public CallScreensTest
{
protected:
    void SetUp() override
    {
        CallScreensTest::SetUp();
        // After a skip gtest leaves out the test body but still calls TearDown, with network and
        // app still null.
        if (!PhoneNetwork::available())
            GTEST_SKIP() << "kamailio or openssl is not installed";
        talvenet::Grammar::setOutputSink([](std::string_view) {});
        network = std::make_unique<PhoneNetwork>();
        ASSERT_TRUE(network->start()) << network->kamailio().log().toStdString();
        // Both are set before makeApp, which reads them: without realEngine the scripted engine
        // would take the real one's place. The hook uses phoneRoutes only when it runs, after
        // makeApp has created them.
        realEngine = true;
        beforeSignIn = [this] { network->provision(*phoneRoutes, QStringLiteral("101")); };
        makeApp(
            true, defaultTeam(),
            {halvestra::phoneMediaSetupProvider.overrideWithValue(PhoneNetwork::engineMedia())});
        // waitForTeam has its own default time limit; the outer wait calls it again, with a new
        // watcher, until kWait is over.
        ASSERT_TRUE(waitUntil([&] { return waitForTeam(); }, kWait));
        runSync(
            container().read(halvestra::localeControllerProvider)->select(QStringLiteral("en")));
        root = open<halvestra::HalvestraApp>(
            [&](QWidget *w) { return new halvestra::HalvestraApp(container(), w); }, "en",
            QSize(1000, 760));
        ASSERT_NE(qobject_cast<halvestra::DesktopFrame *>(root->frame()), nullptr);
        ASSERT_TRUE(waitUntil([&] { return status() == halvestra::PhoneStatus::ready; }, kWait))
            << network->kamailio().log().toStdString();
    }
    void TearDown() override
    {
        CallScreensTest::TearDown();
        network.reset();
        talvenet::Grammar::setOutputSink(nullptr);
    }

    halvestra::PhoneStatus status() const { return phone()->state().status; }
    halvestra::CallScreen *shownCallScreen()
    {
        const QList<halvestra::CallScreen *> shown = visible<halvestra::CallScreen>();
        return shown.isEmpty() ? nullptr : shown.first();
    }
    // A call leaves the desktop's area in place, with the call dock; the call section still
    // holds the call screen.
    bool openCallScreen()
    {
        return waitUntil(
            [&] {
                // Each round looks for the screen before it navigates, and the location test below
                // keeps go from being repeated while the screen is still on its way.
                if (shownCallScreen())
                    return true;
                if (named("desktop-call-dock") && router()->location() != u"/call")
                    router()->go(QStringLiteral("/call"));
                return false;
            },
            kWait);
    }
    halvestra::Router *router() { return container().read(halvestra::appRouterProvider)->router(); }
    // A colleague of our stack at that extension, answering every call with a tone of `toneHz`.
    std::unique_ptr<talvenet::testing::FacadePhone> colleague(const std::string &extension,
                                                              double toneHz = 880)
    {
        auto peer = network->peer(extension, toneHz);
        // An EXPECT, so the caller gets the peer even when its registration fails.
        EXPECT_TRUE(network->registered(*peer)) << network->kamailio().log().toStdString();
        return peer;
    }
    bool shows(const QString &text, std::chrono::milliseconds wait = kWait)
    {
        return waitUntil([&] { return texts().contains(text); }, wait);
    }
    // The dock shows its title once it has taken the call's form.
    bool dockTitleBecomes(const QString &text)
    {
        return waitUntil(
            [&] {
                const auto *title = named<halvestra::PbxText>(QStringLiteral("dock-title"));
                return title && title->text() == text;
            },
            kWait);
    }
    bool clickWhenShown(const QString &label)
    {
        halvestra::CallRoundAction *shown = nullptr;
        // The predicate stores the button it finds, looked up anew in each round. A timeout
        // returns false and leaves the verdict to the caller.
        if (!waitUntil([&] { return (shown = action(label)) != nullptr; }, kWait))
            return false;
        shown->click();
        return true;
    }
    QList<int> telephoneEvents(const talvenet::testing::FacadePhone &peer) const
    {
        QList<int> events;
        for (const auto &e : peer.telephoneEvents)
            events.append(e.event);
        return events;
    }

    std::unique_ptr<PhoneNetwork> network;
    // Stays null until SetUp has opened the window.
    halvestra::HalvestraApp *root = nullptr;
};
