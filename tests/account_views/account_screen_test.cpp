/*
 * Drives the account screen in a real window over a fake PBX and compares the visible texts and
 * buttons, the requests the PBX received, the values in storage and the signed-in state. A
 * RunningSystem declared before the screen is built decides between computer and phone wording.
 * Most tests then call open(), which signs in, fills the PBX's device list and waits for the first
 * read. Clicks and menu choices go through the fixture, and results that arrive through the event
 * loop are awaited before the checks that rely on them.
 */
#include "account_views_fixture.h"

#include "app/router/app_router.h"
#include "app/router/router.h"
#include "app/screens/account/account_screen.h"
#include "design/pbx_icon.h"
#include "features/auth/auth_controller.h"
#include "l10n/date_skeletons.h"
#include "l10n/device_copy.h"
#include "l10n/locale_controller.h"

#include "support/running_system.h"

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

const AppLocalizations &en()
{
    return lookupAppLocalizations(u"en");
}

// Counts back from the current date, so relative wording holds on whatever day the test runs:
// daysAgo(1, 14, 30) is what the screen calls "yesterday at 14:30".
QDateTime daysAgo(int days, int hour = 9, int minute = 15)
{
    return QDateTime(QDate::currentDate().addDays(-days), QTime(hour, minute));
}

} // namespace

class AccountScreenTest : public AccountViewsTest
{
protected:
    // The list holds one device of each kind: the current one, another with full access and a
    // limited one. That gives a count of 3, one banner and one row that can be disconnected,
    // numbers the tests below rely on. The list has to be in the fake PBX before the screen and
    // settle() cause it to be read.
    AccountScreen *open()
    {
        app.signIn();
        setDevices(
            {DeviceJson("dev-1", "Test desk").on("macos").current(),
             DeviceJson("p-full", "Anna's iPhone").seen(daysAgo(3)),
             DeviceJson("p-new", "Pixel 8").on("android").limited().from(daysAgo(1, 14, 30))});
        screen = place(new AccountScreen(*app.container, window.get()));
        settle();
        return screen;
    }

    // Owned by the window as its Qt parent. A test that deletes it must place a new one before
    // using it again.
    AccountScreen *screen = nullptr;
};

TEST_F(AccountScreenTest, ComputerWordingWithPendingDevicesInBothLanguages)
{
    RunningSystem os("macos");
    open();
    EXPECT_TRUE(shows("Anna Nowak"));
    EXPECT_TRUE(shows("Number +48 22 100 10 01"));
    EXPECT_TRUE(shows("3 devices"));
    // The pending phone is a banner above the card, not a row in it.
    EXPECT_TRUE(shows("Pixel 8 is waiting for confirmation"));
    EXPECT_TRUE(shows("Added yesterday at 14:30. Until then it sees chat and files only from the "
                      "moment it connected."));
    // "macos" makes the current device "This computer", where "ios" in the next test makes it
    // "This phone".
    EXPECT_TRUE(shows("This computer"));
    EXPECT_TRUE(shows("Active now, version 2.4.1"));
    // The expected text goes through formatMoment as well, because the date three days back
    // differs from run to run.
    EXPECT_TRUE(shows(en().accountFullLastSeen(formatMoment(en(), daysAgo(3)))));
    // shows() compares whole texts, so the banner sentence that contains this name does not count.
    // A match would mean a row of its own in the card.
    EXPECT_FALSE(shows("Pixel 8"));
    EXPECT_NE(button("Disconnect this computer"), nullptr);
    EXPECT_EQ(button("Disconnect this phone"), nullptr);
    EXPECT_EQ(buttons("Disconnect").size(), 2); // the banner's and the full phone's row
    screenshot("account-screen-computer-en");

    useLanguage(u"pl");
    // Deleting takes the old screen out of the window at once, so the checks below can only find
    // texts of the screen built in Polish.
    delete screen;
    screen = place(new AccountScreen(*app.container, window.get()));
    settle();
    EXPECT_TRUE(shows("Numer +48 22 100 10 01"));
    EXPECT_TRUE(shows("3 urządzenia"));
    EXPECT_TRUE(shows("Ten komputer"));
    EXPECT_NE(button("Odłącz ten komputer"), nullptr);
    screenshot("account-screen-computer-pl");
}

TEST_F(AccountScreenTest, PhoneWordingAndTheLimitedDeviceView)
{
    RunningSystem os("ios");
    // This test does not use open(), because there the current device has full access and here it
    // must be limited.
    app.signIn();
    // This phone is limited: no pending banners, no Disconnect in rows, other limited devices in
    // the card with their limited lines.
    setDevices({DeviceJson("dev-1", "Test desk").limited().current(),
                DeviceJson("p-new", "Pixel 8").limited(),
                DeviceJson("desk", "Office PC").on("windows")});
    screen = place(new AccountScreen(*app.container, window.get()));
    settle();
    EXPECT_TRUE(shows("This phone"));
    EXPECT_TRUE(shows("Pixel 8"));
    EXPECT_FALSE(shows("Pixel 8 is waiting for confirmation"));
    // One line for this phone and one for Pixel 8. Office PC has full access and adds none.
    EXPECT_EQ(texts().count("Chat and files since pairing"), 2);
    // The label must match exactly, so "Disconnect this phone" is not found here.
    EXPECT_EQ(button("Disconnect"), nullptr);
    EXPECT_NE(button("Disconnect this phone"), nullptr);
    screenshot("account-screen-phone-en");
    useLanguage(u"pl");
    delete screen;
    screen = place(new AccountScreen(*app.container, window.get()));
    settle();
    EXPECT_NE(button("Odłącz ten telefon"), nullptr);
    screenshot("account-screen-phone-pl");
}

TEST_F(AccountScreenTest, ANumberWithoutAnOwnerHasNoAvailabilityRow)
{
    RunningSystem os("macos");
    open();
    // Works on a copy, so the signed-in state stays as it is until updateIdentity() hands over the
    // changed identity.
    auto identity = std::make_shared<MobileIdentity>(*app.auth()->state().identity);
    identity->person.reset();
    app.auth()->updateIdentity(identity);
    // The name must still be there, otherwise an empty screen would also pass for one without the
    // availability row.
    ASSERT_TRUE(waitUntil([&] { return shows("Anna Nowak") && !shows("Availability"); }));
    EXPECT_EQ(shown("account-availability"), nullptr);
    EXPECT_NE(shown("account-language"), nullptr);
}

TEST_F(AccountScreenTest, AvailabilityChangesOnlyWhenItDiffersAndFailuresShowALine)
{
    RunningSystem os("macos");
    open();
    // Indexes count from 0 in menu order. choose() returns only after the menu has closed, so
    // picks can follow one another.
    const auto pick = [&](int index) {
        tap("account-availability");
        choose(index);
    };
    pick(0); // Available, as it is
    // Gives a wrongly sent request the chance to go out before the count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(requestsTo("/v1/mobile/availability"), 0);

    pick(1); // Break
    ASSERT_TRUE(waitUntil([&] { return shows("Break"); }));
    EXPECT_EQ(requestsTo("/v1/mobile/availability"), 1);
    EXPECT_EQ(app.auth()->state().identity->person->availability, EmployeeAvailability::onBreak);
    EXPECT_FALSE(screen->busy());

    // From here on a change is refused. Routes take the full path, while requestsTo() puts "/api"
    // in front by itself.
    app.pbx.server().route("PATCH", "/api/v1/mobile/availability",
                           [](const HttpRequest &) { return HttpResponse::json(500, "{}"); });
    pick(2); // Offline, refused
    ASSERT_TRUE(waitUntil([&] { return shows("Could not change availability."); }));
    // After the refusal both the row and the signed-in identity keep the last accepted value,
    // Break, and not the Offline that was picked.
    EXPECT_TRUE(shows("Break"));
    EXPECT_EQ(app.auth()->state().identity->person->availability, EmployeeAvailability::onBreak);
    EXPECT_FALSE(screen->busy());
}

TEST_F(AccountScreenTest, ChoosingTheSameLanguageStoresItAgain)
{
    RunningSystem os("macos");
    open();
    auto *locale = app.container->read(localeControllerProvider);
    tap("account-language");
    choose(2); // English
    ASSERT_TRUE(waitUntil([&] { return locale->state().languageCode == QStringLiteral("en"); }));
    // The controller's state and the stored value are awaited separately, since seeing one does
    // not prove the other.
    ASSERT_TRUE(waitUntil([&] { return app.storage->values.value("halvestra.locale") == "en"; }));
    // Counts the write calls, because a second write of "en" leaves the stored value looking the
    // same.
    const auto writes = [&] { return app.storage->calls.count("write halvestra.locale"); };
    const qsizetype before = writes();
    tap("account-language");
    choose(2);
    EXPECT_TRUE(waitUntil([&] { return writes() == before + 1; }));
    // Following the system again removes the choice.
    tap("account-language");
    choose(0);
    EXPECT_TRUE(waitUntil([&] { return !app.storage->values.contains("halvestra.locale"); }));
    // No value stands for following the system. It is not stored as a language code of its own.
    EXPECT_EQ(locale->state().languageCode, std::nullopt);
}

TEST(AccountLanguageOptions, DetailsPerLocalisation)
{
    // Joins label and detail, with "-" for a missing detail. A language is described in the
    // interface language and has no detail when it is that language itself: in English
    // "Polski|Polish" but "English|-". The order, system, Polish, English, is the one the indexes
    // given to choose() follow.
    const auto details = [](const AppLocalizations &l10n) {
        QStringList out;
        for (const auto &option : accountLanguageOptions(l10n))
            out << option.label + QStringLiteral("|") + option.detail.value_or(QStringLiteral("-"));
        return out;
    };
    RunningSystem os("macos");
    EXPECT_EQ(details(lookupAppLocalizations(u"en")),
              (QStringList{"Same as the system|Now: English", "Polski|Polish", "English|-"}));
    EXPECT_EQ(details(lookupAppLocalizations(u"pl")),
              (QStringList{QStringLiteral("Jak w systemie|Teraz: polski"), "Polski|-",
                           "English|Angielski"}));
}

TEST_F(AccountScreenTest, TheComputerQuestionHasNoIconAndNoPoints)
{
    RunningSystem os("macos");
    open();
    screen->confirmDisconnect();
    ASSERT_TRUE(waitUntil([&] { return shows("Disconnect this computer?"); }));
    EXPECT_TRUE(shows(en().accountDisconnectComputerBody()));
    EXPECT_FALSE(shows(en().accountDisconnectPhoneContent()));
    // Looks only inside the question on top, so icons on the screen under it do not count.
    EXPECT_EQ(PbxOverlayLayer::of(window.get())->topRoute()->findChildren<PbxIcon *>().size(), 0);
    answerDialog("Cancel");
    EXPECT_EQ(requestsTo("/v1/mobile/logout"), 0);
    EXPECT_FALSE(screen->disconnectFailed());
}

TEST_F(AccountScreenTest, ThePhoneQuestionNamesTheDeviceWithItsPoints)
{
    RunningSystem os("ios");
    open();
    screen->confirmDisconnect();
    // On a phone the title carries the current device's name from the list, where a computer is
    // asked about "this computer".
    ASSERT_TRUE(waitUntil([&] { return shows("Disconnect Test desk?"); }));
    EXPECT_TRUE(shows("This cannot be undone from this phone."));
    EXPECT_TRUE(shows(en().accountDisconnectPhoneRinging("+48 22 100 10 01")));
    EXPECT_TRUE(shows(en().accountDisconnectPhoneContent()));
    EXPECT_TRUE(shows(en().accountDisconnectPhoneNewCode()));
    answerDialog("Cancel");
    EXPECT_EQ(requestsTo("/v1/mobile/logout"), 0);
}

TEST_F(AccountScreenTest, AFailedDisconnectKeepsTheSessionThenDisconnectingEndsAtConnect)
{
    RunningSystem os("macos");
    open();
    Router *router = app.container->read(appRouterProvider)->router();
    // Starting from a known location makes the later "/connect" proof of a move.
    ASSERT_TRUE(waitUntil([&] { return router->location() == QStringLiteral("/history"); }));

    app.pbx.down = true;
    screen->confirmDisconnect();
    answerDialog("Disconnect this computer");
    ASSERT_TRUE(waitUntil([&] { return screen->disconnectFailed(); }));
    EXPECT_TRUE(waitUntil([&] { return shows("Could not disconnect this computer. Try again."); }));
    // The PBX could not be told, so the user stays signed in and can try again on the same screen.
    EXPECT_EQ(app.auth()->state().kind, AuthKind::signedIn);

    app.pbx.down = false;
    screen->confirmDisconnect();
    answerDialog("Disconnect this computer");
    ASSERT_TRUE(waitUntil([&] { return app.auth()->state().kind == AuthKind::signedOut; }));
    // A disconnect the user asked for is not marked as an ended session. The stored token and the
    // PBX's own session are both gone.
    EXPECT_FALSE(app.auth()->state().sessionEnded);
    EXPECT_FALSE(app.storage->values.contains(QStringLiteral("halvestra.session.access_token")));
    EXPECT_TRUE(app.pbx.sessions.isEmpty());
    EXPECT_TRUE(waitUntil([&] { return router->location() == QStringLiteral("/connect"); }));
    EXPECT_TRUE(waitUntil([&] { return texts().isEmpty(); })); // signed out: nothing shown
}

TEST_F(AccountScreenTest, RevokeAnsweredWithCancelSendsNothing)
{
    RunningSystem os("macos");
    open();
    // open() has already read the list, so the later check counts from here: one more read after
    // the revoke.
    const int reads = requestsTo("/v1/mobile/devices");
    // Buttons come in creation order: the banner's first, the full phone's row last. The
    // question's title confirms which device was hit.
    buttons("Disconnect").last()->click(); // the full phone's row
    ASSERT_TRUE(waitUntil([&] { return shows("Disconnect Anna's iPhone?"); }));
    answerDialog("Cancel");
    QCoreApplication::processEvents();
    EXPECT_EQ(app.pbx.server().requestsTo("/api/v1/mobile/devices/p-full/revoke").size(), 0);
    EXPECT_EQ(requestsTo("/v1/mobile/devices"), reads);

    buttons("Disconnect").last()->click();
    // answerDialog() searches only the dialog, so the page's buttons with the same label are not
    // clicked.
    answerDialog("Disconnect");
    ASSERT_TRUE(waitUntil([&] { return !shows("Anna's iPhone"); }));
    // The fake PBX counts the re-read when it answers, which may come after the row is gone.
    EXPECT_TRUE(waitUntil([&] { return requestsTo("/v1/mobile/devices") == reads + 1; }));
    EXPECT_TRUE(waitUntil([&] { return shows("2 devices"); }));
}

TEST_F(AccountScreenTest, AFailedReadShowsTheErrorAndTheLastListStaysWhileReReading)
{
    RunningSystem os("macos");
    open();
    app.pbx.server().route("GET", "/api/v1/mobile/devices", [](const HttpRequest &) {
        return HttpResponse::ofMode(HttpResponse::Mode::hold);
    });
    refreshFuture(*app.container, pairedDevicesProvider);
    // settle() cannot be used here: it waits for loading to end, and the held request keeps it
    // going.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(shows("Anna's iPhone")); // no placeholder while re-reading
    // The request must have reached the PBX before releaseHeld() has anything to answer.
    ASSERT_TRUE(waitUntil([&] { return app.pbx.server().heldCount() == 1; }));
    app.pbx.server().releaseHeld(HttpResponse::json(500, "{}"));
    ASSERT_TRUE(waitUntil([&] { return shows("Could not read the list of devices."); }));
    EXPECT_FALSE(shows("Anna's iPhone"));
    EXPECT_TRUE(shows("3 devices")); // the count follows the last list
    EXPECT_TRUE(shows("Pixel 8 is waiting for confirmation"));
}
