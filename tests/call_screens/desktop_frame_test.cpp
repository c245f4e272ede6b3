// The desktop form: the call section shows the call screen, Sound opens the sound dialog, and
// Transfer opens the transfer page in the call section.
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

TEST_F(CallScreensTest, DesktopCallSectionShowsTheCallScreenAndTheTransferPage)
{
    makeApp();
    setPhone(PhoneState::withoutCall(PhoneStatus::ready));
    runSync(container().read(localeControllerProvider)->select(QStringLiteral("en")));
    auto *root = open<HalvestraApp>([&](QWidget *w) { return new HalvestraApp(container(), w); },
                                    "en", QSize(1000, 760));
    ASSERT_NE(qobject_cast<DesktopFrame *>(root->frame()), nullptr);
    Router *router = container().read(appRouterProvider)->router();
    router->go(QStringLiteral("/history"));
    settle();
    EXPECT_TRUE(visible<CallScreen>().isEmpty());

    // A call does not move the desktop: the dock shows the call, the call section its screen.
    setPhone(inCall());
    settle();
    EXPECT_EQ(router->location(), QStringLiteral("/history"));
    EXPECT_TRUE(visible<CallScreen>().isEmpty());
    ASSERT_NE(named("desktop-call-dock"), nullptr);
    router->go(QStringLiteral("/call"));
    ASSERT_TRUE(waitUntil([&] { return visible<CallScreen>().size() == 1; }));
    EXPECT_EQ(router->location(), QStringLiteral("/call"));
    EXPECT_TRUE(roundActions().contains(QStringLiteral("Sound")));
    EXPECT_FALSE(roundActions().contains(QStringLiteral("Speaker")));
    EXPECT_EQ(named("call-minimise"), nullptr);

    // Sound opens its dialog.
    action("Sound")->click();
    ASSERT_TRUE(waitUntil([&] { return named("sound-devices") != nullptr; }));
    EXPECT_TRUE(texts().contains(QStringLiteral("Sound and devices")));
    qobject_cast<QAbstractButton *>(named("sound-devices-close"))->click();
    ASSERT_TRUE(waitUntil([&] { return named("sound-devices") == nullptr; }));

    // Transfer shows the page form in the call section.
    action("Transfer")->click();
    ASSERT_TRUE(waitUntil([&] { return router->visibleLocation() == u"/call/transfer"; }));
    TransferScreen *page = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        const QList<TransferScreen *> shown = visible<TransferScreen>();
        page = shown.isEmpty() ? nullptr : shown.first();
        return page != nullptr;
    }));
    EXPECT_TRUE(visible<CallScreen>().isEmpty());
    EXPECT_FALSE(page->asSheet());
    EXPECT_EQ(page->purpose(), ConsultationPurpose::transfer);
    shoot("transfer-page-desktop");
    named<PbxButton>("transfer-close")->click();
    ASSERT_TRUE(waitUntil([&] { return router->visibleLocation() == u"/call"; }));
    ASSERT_TRUE(waitUntil([&] { return visible<CallScreen>().size() == 1; }));

    // After the call the call section gives way.
    setPhone(PhoneState::withoutCall(PhoneStatus::ready));
    ASSERT_TRUE(waitUntil([&] { return router->location() == u"/history"; }));
    EXPECT_TRUE(visible<CallScreen>().isEmpty());
}
