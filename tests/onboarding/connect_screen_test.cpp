/*
 * Checks what /connect shows on a phone and on a desktop, and when it tells the user that a
 * session has ended. The phone page offers an address button and a scan button, while the desktop
 * shows its first-run page and turns the scan route away. For the notice, a session is stored and
 * the fake PBX set to refuse it before the app starts; the app then tries to restore it and ends
 * up on /connect.
 */
#include "sign_in_fixture.h"

#include "app/router/router.h"
#include "app/screens/connect/address_screen.h"
#include "app/screens/connect/connect_screen.h"
#include "app/screens/connect/desktop_first_run_screen.h"
#include "design/notice.h"
#include "design/pbx_button.h"
#include "l10n/app_localizations.h"
#include "platform/session/stored_session.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

using namespace halvestra;
using namespace std::chrono_literals;

class ConnectPage : public SignInPages
{
protected:
    // A session the PBX ends at the first check.
    void storeRejectedSession()
    {
        // Both steps belong before startStored, because the app checks the stored session as it
        // starts. The CA given here is the one the login tests also trust for the fake PBX.
        pbx.rejectSessions = true;
        storeSession(TestPki::instance().caA);
    }
};

TEST_F(ConnectPage, ThePhoneStartsHereAndOffersBothRoads)
{
    start(en(), false);
    auto *screen = page<ConnectScreen>();
    ASSERT_TRUE(screen);
    EXPECT_FALSE(screen->sessionEndedNotice()) << "not on a first start";
    const QStringList texts = textsUnder(screen);
    EXPECT_TRUE(texts.contains("Your company phone"));
    EXPECT_TRUE(texts.contains("Where do I get the QR code?"));
    photograph(QStringLiteral("connect-en.png"));
    screen->addressButton()->click();
    EXPECT_EQ(router()->visibleLocation(), "/connect/address");
    EXPECT_TRUE(page<AddressScreen>());
    // Returns to the connect page underneath, so the same screen pointer can be used to try the
    // second button.
    router()->pop();
    screen->scanButton()->click();
    EXPECT_EQ(router()->visibleLocation(), "/connect/scan");
}

TEST_F(ConnectPage, TheSessionEndedNoticeOnlyAfterThePbxEndedIt)
{
    storeRejectedSession();
    startStored(pl(), false);
    // The location is waited for because the app must first ask the PBX about the stored session
    // and be refused.
    ASSERT_TRUE(waitUntil([&] { return router()->location() == u"/connect"; }, 10s));
    auto *screen = page<ConnectScreen>();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(screen->sessionEndedNotice());
    EXPECT_EQ(screen->sessionEndedNotice()->text(),
              "Ten telefon został odłączony albo jego sesja wygasła. Połącz go ponownie.");
    photograph(QStringLiteral("connect-session-ended-pl.png"));
}

TEST_F(ConnectPage, TheDesktopFirstRunShowsItToo)
{
    storeRejectedSession();
    startStored(en());
    ASSERT_TRUE(waitUntil([&] { return router()->location() == u"/connect"; }, 10s));
    auto *screen = page<DesktopFirstRunScreen>();
    ASSERT_TRUE(screen);
    EXPECT_TRUE(textsUnder(screen).join(u'\n').contains(
        "This computer was disconnected or its session expired. Connect it again."));
    // The push is redirected, not refused with an error, so the visible location simply stays
    // where it was.
    router()->push(QStringLiteral("/connect/scan"));
    EXPECT_EQ(router()->visibleLocation(), "/connect") << "the desktop has no scanner";
}
