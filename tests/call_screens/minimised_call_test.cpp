// The minimised call on a phone: when the flag may be set and when it falls back, the strip
// above the pages, and the page that stays the same widget while the strip comes and goes.
#include "call_screens_fixture.h"

#include "app/halvestra_app.h"
#include "app/router/app_router.h"
#include "app/screens/call/call_screen.h"
#include "app/screens/call/dialer_screen.h"
#include "app/screens/call/keypad.h"
#include "app/screens/phone/call_strip.h"
#include "app/screens/phone/minimised_call_frame.h"
#include "features/phone/call_minimised.h"
#include "l10n/locale_controller.h"

#include "support/run_sync.h"

using namespace halvestra;

namespace {

// Leaves connectedAt, isHeld and answeringWake at their defaults; tests that need them set them on
// the result.
PhoneState call(PhoneStatus status)
{
    PhoneState s;
    s.status = status;
    s.remoteName = QStringLiteral("Bartek Nowak");
    s.remoteNumber = QStringLiteral("202");
    return s;
}

} // namespace

class MinimisedCallTest : public CallScreensTest
{
protected:
    void SetUp() override
    {
        CallScreensTest::SetUp();
        // The variable belongs to the whole process, so TearDown unsets it again; otherwise later
        // tests in the same run would see android too.
        qputenv("HALVESTRA_OS", "android");
        os = AppOs::android;
        makeApp();
    }
    void TearDown() override
    {
        CallScreensTest::TearDown();
        qunsetenv("HALVESTRA_OS");
    }
    CallMinimised *flag() { return container().read(callMinimisedProvider); }
    Router *router() { return container().read(appRouterProvider)->router(); }
    HalvestraApp *root = nullptr;
    MinimisedCallFrame *frame() { return qobject_cast<MinimisedCallFrame *>(root->frame()); }
    void openRoot()
    {
        runSync(container().read(localeControllerProvider)->select(QStringLiteral("en")));
        root = open<HalvestraApp>([&](QWidget *w) { return new HalvestraApp(container(), w); },
                                  "en", QSize(400, 800));
    }
};

TEST_F(MinimisedCallTest, MinimiseOnlyWhilePlacingOrConnected)
{
    struct Case
    {
        const char *name;
        PhoneState state;
        bool minimised;
    };
    // Has the same status as the plain in-call case; answeringWake is the one difference, and it
    // alone forbids minimising.
    PhoneState woken = call(PhoneStatus::inCall);
    woken.answeringWake = true;
    for (const Case &c : QList<Case>{{"incoming", call(PhoneStatus::incoming), false},
                                     {"answering", call(PhoneStatus::answering), false},
                                     {"woken call", woken, false},
                                     {"ready", PhoneState::withoutCall(PhoneStatus::ready), false},
                                     {"calling", call(PhoneStatus::calling), true},
                                     {"in call", call(PhoneStatus::inCall), true}}) {
        // Clears what an earlier case left, so that each result comes from its own minimise().
        flag()->restore();
        setPhone(c.state);
        flag()->minimise();
        EXPECT_EQ(flag()->state(), c.minimised) << c.name;
    }
}

TEST_F(MinimisedCallTest, TheFlagFallsBackWhenTheCallCannotStayMinimised)
{
    setPhone(call(PhoneStatus::calling));
    flag()->minimise();
    setPhone(call(PhoneStatus::inCall));
    EXPECT_TRUE(flag()->state());
    PhoneState held = call(PhoneStatus::inCall);
    held.isHeld = true;
    setPhone(held);
    EXPECT_TRUE(flag()->state());
    // Copied from the held state, which kept the flag, so the fall can only come from
    // answeringWake.
    PhoneState woken = held;
    woken.answeringWake = true;
    setPhone(woken);
    EXPECT_FALSE(flag()->state());

    // A plain call lets the flag be set again; this time the end of the call clears it.
    setPhone(call(PhoneStatus::inCall));
    flag()->minimise();
    setPhone(PhoneState::withoutCall(PhoneStatus::ready));
    EXPECT_FALSE(flag()->state());
    // It does not come back by itself with the next call.
    setPhone(call(PhoneStatus::inCall));
    EXPECT_FALSE(flag()->state());
}

TEST_F(MinimisedCallTest, StripShowsTheCallAndLeadsBack)
{
    openRoot();
    setPhone(call(PhoneStatus::calling));
    ASSERT_TRUE(waitUntil([&] { return router()->location() == u"/call"; }));
    ASSERT_TRUE(waitUntil([&] { return named("call-minimise") != nullptr; }));
    named<PbxButton>("call-minimise")->click();
    ASSERT_TRUE(waitUntil([&] { return router()->location() == u"/history"; }));
    CallStrip *strip = frame()->strip();
    ASSERT_NE(strip, nullptr);
    EXPECT_TRUE(strip->isVisible());
    EXPECT_EQ(strip->callerText(), QStringLiteral("Bartek Nowak"));
    EXPECT_EQ(strip->statusText(), QStringLiteral("Connecting..."));
    EXPECT_FALSE(strip->showsHeldDot());
    EXPECT_EQ(strip->accessibleName(), QStringLiteral("Return to the call: Bartek Nowak"));

    PhoneState connected = call(PhoneStatus::inCall);
    // Five seconds before the app's test clock, so the strip reads 00:05 whatever the real time
    // is.
    connected.connectedAt = app->clock->now().addSecs(-5);
    setPhone(connected);
    // The change of status must update the strip in place, not build another.
    EXPECT_EQ(frame()->strip(), strip);
    EXPECT_EQ(strip->statusText(), QStringLiteral("00:05"));
    // The strip is the counter's parent and deletes it.
    PaintCounter *paints = new PaintCounter(strip);
    // The status change above may still have a paint waiting. It is flushed before the count goes
    // back to zero, so that a later paint comes from the clock's step; reading statusText() alone
    // would not show that the strip redraws itself.
    settle();
    paints->paints = 0;
    app->clock->advance(std::chrono::seconds(1));
    ASSERT_TRUE(waitUntil([&] { return paints->paints > 0; }));
    EXPECT_EQ(strip->statusText(), QStringLiteral("00:06"));
    shoot("mobile-strip");

    connected.isHeld = true;
    setPhone(connected);
    EXPECT_EQ(strip->statusText(), QStringLiteral("Call on hold"));
    EXPECT_TRUE(strip->showsHeldDot());

    // The flag clears at once, while the route and the removal of the strip may follow in later
    // events, hence the waits.
    strip->click();
    EXPECT_FALSE(flag()->state());
    ASSERT_TRUE(waitUntil([&] { return router()->location() == u"/call"; }));
    ASSERT_TRUE(waitUntil([&] { return frame()->strip() == nullptr; }));
}

TEST_F(MinimisedCallTest, ThePageKeepsItsWidgetWhenTheStripGoes)
{
    openRoot();
    setPhone(call(PhoneStatus::inCall));
    ASSERT_TRUE(waitUntil([&] { return router()->location() == u"/call"; }));
    flag()->minimise();
    ASSERT_TRUE(waitUntil([&] { return router()->location() == u"/history"; }));
    // With the call minimised the user types a number on the dialer.
    router()->go(QStringLiteral("/dialer"));
    DialerScreen *dialer = nullptr;
    // The strip has to be there before the call ends, or its absence later would prove nothing.
    ASSERT_TRUE(waitUntil([&] {
        dialer = window->findChild<DialerScreen *>();
        return dialer && dialer->isVisible() && frame()->strip() != nullptr;
    }));
    dialer->keypad()->key("7")->click();
    setPhone(PhoneState::withoutCall(PhoneStatus::ready));
    ASSERT_TRUE(waitUntil([&] { return frame()->strip() == nullptr; }));
    settle();
    // The same pointer means the page was not rebuilt, and the typed 7 confirms it: a new dialer
    // would start empty.
    EXPECT_EQ(window->findChild<DialerScreen *>(), dialer);
    EXPECT_EQ(dialer->number(), QStringLiteral("7"));
    // The end of the call takes the strip away but leaves the user on the page.
    EXPECT_EQ(router()->location(), QStringLiteral("/dialer"));
}
