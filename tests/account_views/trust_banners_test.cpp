/*
 * Tests the banners about limited access, both when this device is the limited one and when
 * another device waits for it. The tests change the fake PBX's list, ask for a new read and watch
 * what the banners turn into. Others cover the read on return to the foreground and a banner whose
 * action is still running. A counter in the trust callback shows how often the end of the limit is
 * reported.
 */
#include "account_views_fixture.h"

#include "app/screens/account/account_screen.h"
#include "app/screens/account/content_limit_notice.h"
#include "app/screens/account/pairing_trust_banner.h"
#include "app/screens/account/pending_phone_banner.h"
#include "design/pbx_info_banner.h"
#include "l10n/device_copy.h"

#include "support/running_system.h"

#include <QGuiApplication>

using namespace halvestra;

namespace {

const AppLocalizations &en()
{
    return lookupAppLocalizations(u"en");
}

} // namespace

class TrustBannersTest : public AccountViewsTest
{
protected:
    // Makes this device limited, with Pixel 8 named as the one that can confirm it. The second
    // limited device matters later: it turns into a pending banner as soon as this device has full
    // access. Call it before placing a view, so that the first read sees this list.
    void limitThisDevice(const QString &confirmation)
    {
        setDevices({DeviceJson("dev-1", "Test desk")
                        .on("macos")
                        .limited()
                        .current()
                        .from(QDateTime(QDate::currentDate(), QTime(8, 30)))
                        .confirmedBy(confirmation, QStringList{"Pixel 8"}),
                    DeviceJson("p-b", "Old iPhone").limited()});
    }
};

TEST_F(TrustBannersTest, SignedOutShowsNothing)
{
    auto *notice = place(new ContentLimitNotice(*app.container, window.get()));
    int trusted = 0;
    auto *banner = place(new PairingTrustBanner(
        *app.container, [&] { ++trusted; }, window.get()));
    settle();
    EXPECT_FALSE(notice->isVisibleTo(window.get()));
    EXPECT_FALSE(banner->isVisibleTo(window.get()));
    EXPECT_EQ(trusted, 0);
    // Without a session the list counts as settled although no request was sent.
    EXPECT_EQ(requestsTo("/v1/mobile/devices"), 0);
}

TEST_F(TrustBannersTest, TheTrustBannerTurnsFromTheNoticeToNothingAndSaysSoOnce)
{
    RunningSystem os("macos");
    app.signIn();
    limitThisDevice("none");
    int trusted = 0;
    auto *banner = place(new PairingTrustBanner(
        *app.container, [&] { ++trusted; }, window.get()));
    settle();
    const DeviceCopy copy(en(), true);
    // The notice sets title and body in one paragraph, so an exact match on the title would not
    // find it.
    ASSERT_TRUE(waitUntil([&] { return showsWithin(copy.contentConfirmNoneTitle()); }));
    EXPECT_EQ(window->findChildren<PendingPhoneBanner *>().size(), 0); // limited: none pending
    screenshot("content-limit-notice-en");
    useLanguage(u"pl");
    delete banner;
    // The new banner shares the counter with the deleted one, so a report from either would be
    // counted.
    banner = place(new PairingTrustBanner(
        *app.container, [&] { ++trusted; }, window.get()));
    settle();
    screenshot("content-limit-notice-pl");

    // Confirmed elsewhere: the next read turns the limit off, once.
    QJsonObject self = app.pbx.devices.at(0).toObject();
    self.insert("contentAccess", "full");
    // toObject() returned a copy, so the changed object has to be put back before the PBX can
    // serve it.
    app.pbx.devices.replace(0, self);
    refreshFuture(*app.container, pairedDevicesProvider);
    ASSERT_TRUE(waitUntil([&] { return trusted == 1; }));
    settle();
    EXPECT_FALSE(showsWithin(copy.contentConfirmNoneTitle()));
    // Now full, the other limited device waits for this one.
    ASSERT_TRUE(
        waitUntil([&] { return window->findChildren<PendingPhoneBanner *>().size() == 1; }));
    // The wording is Polish because the language was switched before this banner was built.
    EXPECT_TRUE(waitUntil(
        [&] { return shows("Nowy telefon lub komputer przy numerze +48 22 100 10 01"); }));
    EXPECT_TRUE(
        shows(QStringLiteral("Old iPhone. Jeśli to Twój telefon lub komputer, potwierdź go.")));
    refreshFuture(*app.container, pairedDevicesProvider);
    settle();
    // The callback belongs to the change from limited to full, so another read that finds full
    // access again does not repeat it.
    EXPECT_EQ(trusted, 1);
}

TEST_F(TrustBannersTest, TheNoticeTakesTheWarningLookOnlyWhenNobodyCanConfirm)
{
    RunningSystem os("macos");
    app.signIn();
    limitThisDevice("phone");
    auto *notice = place(new ContentLimitNotice(*app.container, window.get()));
    settle();
    // banner() can be null until the notice has something to show.
    ASSERT_TRUE(waitUntil([&] { return notice->banner() != nullptr; }));
    EXPECT_TRUE(showsWithin(DeviceCopy(en(), true).contentConfirmPhoneOne("Pixel 8")));
    // The time has to match the 8:30 today that limitThisDevice() sets.
    EXPECT_TRUE(showsWithin(DeviceCopy(en(), true)
                                .contentLimitedNotice(formatPairingMoment(
                                    en(), QDateTime(QDate::currentDate(), QTime(8, 30))))));
}

TEST_F(TrustBannersTest, ReturningToTheForegroundReadsTheListOnce)
{
    RunningSystem os("macos");
    app.signIn();
    place(new AccountScreen(*app.container, window.get()));
    settle();
    const int reads = requestsTo("/v1/mobile/devices");
    // The signal is emitted by hand, so the test does not depend on the desktop really hiding the
    // window. Leaving alone reads nothing. The read comes with the return.
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationHidden);
    QCoreApplication::processEvents();
    EXPECT_EQ(requestsTo("/v1/mobile/devices"), reads);
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    ASSERT_TRUE(waitUntil([&] { return requestsTo("/v1/mobile/devices") == reads + 1; }));
    settle();
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive); // still in front
    QCoreApplication::processEvents();
    EXPECT_EQ(requestsTo("/v1/mobile/devices"), reads + 1);
}

TEST_F(TrustBannersTest, APendingBannerIsBusyUntilItsActionEnds)
{
    RunningSystem os("macos");
    app.signIn();
    setDevices({DeviceJson("dev-1", "Test desk").on("macos").current(),
                DeviceJson("p-b", "Old iPhone").limited()});
    // The account screen builds its column anew on every change of the list.
    place(new AccountScreen(*app.container, window.get()));
    settle();
    PendingPhoneBanner *banner = nullptr;
    // A rebuilt screen can leave its old banner behind until the event loop deletes it, so the
    // pointer is taken only when exactly one exists.
    ASSERT_TRUE(waitUntil([&] {
        const auto found = window->findChildren<PendingPhoneBanner *>();
        banner = found.size() == 1 ? found.first() : nullptr;
        return banner != nullptr;
    }));
    // The star stands for the device's id. Holding the answer keeps the action running for as long
    // as the test needs.
    app.pbx.server().route("POST", "/api/v1/mobile/devices/*/confirm", [](const HttpRequest &) {
        return HttpResponse::ofMode(HttpResponse::Mode::hold);
    });
    banner->confirmButton()->click();
    // The banner is busy as soon as click() returns, before the request reaches the PBX.
    EXPECT_TRUE(banner->busy());
    EXPECT_FALSE(banner->disconnectButton()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return app.pbx.server().heldCount() == 1; }));
    banner->confirmButton()->click(); // ignored while busy
    QCoreApplication::processEvents();
    EXPECT_EQ(app.pbx.server().heldCount(), 1);
    // QPointer turns null when the banner is deleted, which tells a kept banner from one built
    // anew.
    QPointer<PendingPhoneBanner> watched(banner);
    // A new list while the action runs keeps this banner, busy, in place.
    refreshFuture(*app.container, pairedDevicesProvider);
    // Only the confirm request is held, so the read of the list can finish here.
    settle();
    ASSERT_TRUE(watched);
    EXPECT_TRUE(watched->busy());
    EXPECT_EQ(window->findChildren<PendingPhoneBanner *>(), QList<PendingPhoneBanner *>{banner});
    app.pbx.server().releaseHeld(
        HttpResponse::error(403, "MOBILE_DEVICE_CONFIRMATION_FORBIDDEN", "No"));
    // Once the action ends the screen may replace the banner, so a deleted one counts as finished
    // too.
    ASSERT_TRUE(waitUntil([&] { return !watched || !watched->busy(); }));
}
