// The desktop form: the frame shows the call screen only while a call is on screen, Sound
// opens the sound dialog, and Transfer opens the transfer page inside the frame.
#include "call_screens_fixture.h"

#include "app/desktop/desktop_frame.h"
#include "app/halvestra_app.h"
#include "app/router/app_router.h"
#include "app/screens/call/call_screen.h"
#include "app/screens/call/transfer_screen.h"
#include "design/pbx_overlay_layer.h"
#include "design/pbx_overlay_route.h"
#include "l10n/locale_controller.h"

#include "support/run_sync.h"

using namespace halvestra;

namespace {

PhoneState inCall()
{
    PhoneState s;
    s.status = PhoneStatus::inCall;
    s.remoteName = QStringLiteral("Bartek Nowak");
    s.remoteNumber = QStringLiteral("202");
    return s;
}

} // namespace

TEST_F(CallScreensTest, DesktopFrameShowsTheCallScreenOnlyDuringACall)
{
    makeApp();
    setPhone(PhoneState::withoutCall(PhoneStatus::ready));
    runSync(container().read(localeControllerProvider)->select(QStringLiteral("en")));
    auto *root = open<HalvestraApp>([&](QWidget *w) { return new HalvestraApp(container(), w); },
                                    "en", QSize(1000, 760));
    auto *frame = qobject_cast<DesktopFrame *>(root->frame());
    ASSERT_NE(frame, nullptr);
    Router *router = container().read(appRouterProvider)->router();
    router->go(QStringLiteral("/history"));
    settle();
    EXPECT_EQ(frame->callScreen(), nullptr);

    setPhone(inCall());
    ASSERT_NE(frame->callScreen(), nullptr);
    EXPECT_TRUE(frame->callScreen()->isVisible());
    EXPECT_EQ(router->location(), QStringLiteral("/history")); // the desktop is not redirected
    EXPECT_TRUE(roundActions().contains(QStringLiteral("Sound")));
    EXPECT_FALSE(roundActions().contains(QStringLiteral("Speaker")));
    EXPECT_EQ(named("call-minimise"), nullptr);

    // Sound opens its dialog.
    action("Sound")->click();
    ASSERT_TRUE(waitUntil([&] { return named("sound-devices") != nullptr; }));
    EXPECT_TRUE(texts().contains(QStringLiteral("Sound and devices")));
    button("Close")->click();
    ASSERT_TRUE(waitUntil([&] { return named("sound-devices") == nullptr; }));

    // Transfer shows the page form inside the frame.
    action("Transfer")->click();
    ASSERT_TRUE(waitUntil([&] { return router->visibleLocation() == u"/call/transfer"; }));
    ASSERT_TRUE(waitUntil([&] { return frame->callScreen() == nullptr; }));
    TransferScreen *page = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        page = window->findChild<TransferScreen *>();
        return page && page->isVisible();
    }));
    EXPECT_FALSE(page->asSheet());
    EXPECT_EQ(page->purpose(), ConsultationPurpose::transfer);
    shoot("transfer-page-desktop");
    named<PbxButton>("transfer-close")->click();
    ASSERT_TRUE(waitUntil([&] { return router->visibleLocation() == u"/history"; }));
    ASSERT_TRUE(waitUntil([&] { return frame->callScreen() != nullptr; }));

    setPhone(PhoneState::withoutCall(PhoneStatus::ready));
    ASSERT_TRUE(waitUntil([&] { return frame->callScreen() == nullptr; }));
}
