/*
 * Checks the desktop account section: the order of its device rows, the actions on them, its
 * wording in two languages and what happens when the PBX refuses or is down. SetUp() signs in,
 * mixes pending and full devices in the list and places the limit notice and the section, so the
 * tests start from a list already read. Two pure functions that word moments are tested at the end
 * with a fixed current time and need no window.
 */
#include "account_views_fixture.h"

#include "app/screens/account/content_limit_notice.h"
#include "app/screens/account/desktop_account_section.h"
#include "features/auth/auth_controller.h"
#include "l10n/date_skeletons.h"

#include "support/running_system.h"

using namespace halvestra;

namespace {

const AppLocalizations &en()
{
    return lookupAppLocalizations(u"en");
}

QDateTime daysAgo(int days, int hour, int minute)
{
    return QDateTime(QDate::currentDate().addDays(-days), QTime(hour, minute));
}

// Walks the section's descendants and keeps those with one of the two row names, so the result
// follows the order in which the rows were created. The first text in a row is taken as its title,
// so every such row must hold at least one.
QStringList rowTitles(QWidget *section)
{
    QStringList out;
    for (QWidget *row : section->findChildren<QWidget *>()) {
        const QString kind = row->objectName();
        if (kind != u"desktop-account-device" && kind != u"desktop-account-pending")
            continue;
        out << row->findChild<PbxText *>()->text();
    }
    return out;
}

} // namespace

class DesktopAccountSectionTest : public AccountViewsTest
{
protected:
    void SetUp() override
    {
        // The base class goes first, because it creates the window and the column that place()
        // needs.
        AccountViewsTest::SetUp();
        app.signIn();
        // The pending devices stand between the full ones in the PBX's list.
        setDevices({DeviceJson("p-a", "Pixel 8").on("android").limited().from(daysAgo(1, 14, 30)),
                    DeviceJson("dev-1", "Test desk").on("macos").current(),
                    DeviceJson("p-b", "Old iPhone").limited(),
                    DeviceJson("p-full", "Anna's iPhone").seen(daysAgo(1, 8, 5)),
                    DeviceJson("w-full", "Office PC").on("windows").seen(daysAgo(0, 0, 1))});
        place(new ContentLimitNotice(*app.container, window.get()));
        section = place(new DesktopAccountSection(*app.container, window.get()));
        settle();
    }

    DesktopAccountSection *section = nullptr;
};

TEST_F(DesktopAccountSectionTest, FullDevicesFirstThenThePendingOnesWithTheirActions)
{
    // Each group keeps the PBX's order: the list p-a, dev-1, p-b, p-full, w-full becomes dev-1,
    // p-full, w-full, then p-a, p-b.
    EXPECT_EQ(rowTitles(section), (QStringList{"Test desk", "Anna's iPhone", "Office PC",
                                               "Pixel 8 is waiting for confirmation",
                                               "Old iPhone is waiting for confirmation"}));
    EXPECT_EQ(buttons("Confirm").size(), 2);
    // Two pending rows, and the two full devices that are not this computer.
    EXPECT_EQ(buttons("Disconnect").size(), 4);
    EXPECT_TRUE(shows("Devices on number +48 22 100 10 01"));
    // Seen yesterday: the date; seen today: the time. Added yesterday: date and time.
    const QDateTime yesterday = daysAgo(1, 8, 5);
    EXPECT_TRUE(
        shows("Full access, active " + formatSkeleton(en(), yesterday, DateSkeleton::MMMd)));
    EXPECT_TRUE(shows("Full access, active 00:01"));
    EXPECT_TRUE(shows("Added " + formatSkeleton(en(), daysAgo(1, 14, 30), DateSkeleton::MMMd) +
                      ", 14:30. Until confirmed it sees chat and files only from that moment."));
    // This device was given no pairing time, so its sentence leaves the moment out.
    EXPECT_TRUE(shows("Old iPhone was added to your number. If it is your phone or computer, "
                      "confirm it. If not, disconnect it."));
    screenshot("desktop-account-section-en");
    useLanguage(u"pl");
    delete section;
    section = place(new DesktopAccountSection(*app.container, window.get()));
    settle();
    EXPECT_TRUE(shows("Urządzenia przy numerze +48 22 100 10 01"));
    screenshot("desktop-account-section-pl");
}

TEST_F(DesktopAccountSectionTest, ConfirmingAPendingRowReadsTheListAgain)
{
    const int reads = requestsTo("/v1/mobile/devices");
    // The first pending row is Pixel 8, the one whose title is checked at the end.
    buttons("Confirm").first()->click();
    ASSERT_TRUE(waitUntil([&] { return buttons("Confirm").size() == 1; }));
    EXPECT_EQ(requestsTo("/v1/mobile/devices"), reads + 1);
    // Once confirmed, the row is titled with the bare name and no longer with the waiting
    // sentence.
    EXPECT_TRUE(rowTitles(section).contains("Pixel 8"));
}

TEST_F(DesktopAccountSectionTest, ARefusedAvailabilityChangeShowsNothing)
{
    app.pbx.server().route("PATCH", "/api/v1/mobile/availability",
                           [](const HttpRequest &) { return HttpResponse::json(500, "{}"); });
    // The whole set of texts is kept, so an added error line or a changed label would show up as a
    // difference.
    const QStringList before = texts();
    button("Available")->click();
    choose(1);
    ASSERT_TRUE(waitUntil([&] { return requestsTo("/v1/mobile/availability") == 1; }));
    // The request being counted does not mean its answer was handled. Only when busy() has ended
    // and the events have run can the texts be compared.
    ASSERT_TRUE(waitUntil([&] { return !section->busy(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(texts(), before);
    EXPECT_NE(button("Available"), nullptr);
}

TEST_F(DesktopAccountSectionTest, SignOutWithThePbxDownStillSignsOut)
{
    app.pbx.down = true;
    button("Sign out")->click();
    // Signing out goes through without the PBX, while the disconnect in the next test needs its
    // answer and keeps the session when it fails.
    ASSERT_TRUE(waitUntil([&] { return app.auth()->state().kind == AuthKind::signedOut; }));
    EXPECT_FALSE(app.auth()->state().sessionEnded);
    EXPECT_TRUE(waitUntil([&] { return !section->content()->isVisibleTo(window.get()); }));
}

TEST_F(DesktopAccountSectionTest, AFailedDisconnectShowsItsLine)
{
    app.pbx.down = true;
    button("Disconnect this computer")->click();
    answerDialog("Disconnect this computer");
    ASSERT_TRUE(waitUntil([&] { return shows("Could not disconnect this computer. Try again."); }));
    EXPECT_EQ(app.auth()->state().kind, AuthKind::signedIn);
}

TEST(DesktopAccountMoments, NoYesterdayAndNoYear)
{
    const auto &l10n = lookupAppLocalizations(u"en");
    // Passing the current time in makes the expected texts fixed, including the one from another
    // year.
    const QDateTime now(QDate(2026, 12, 16), QTime(10, 0));
    EXPECT_EQ(desktopPairingMoment(l10n, QDateTime(QDate(2026, 12, 16), QTime(9, 5)), now),
              "today at 09:05");
    EXPECT_EQ(desktopPairingMoment(l10n, QDateTime(QDate(2026, 12, 15), QTime(9, 5)), now),
              "Dec 15, 09:05");
    // A moment almost three years back still comes out without its year.
    EXPECT_EQ(desktopPairingMoment(l10n, QDateTime(QDate(2024, 2, 1), QTime(9, 5)), now),
              "Feb 1, 09:05");
    EXPECT_EQ(desktopLastSeen(l10n, QDateTime(QDate(2026, 12, 16), QTime(9, 5)), now),
              "active 09:05");
    // The calendar day decides, not the hours passed: 23:59 is only ten hours and a minute before
    // now, yet it gives the date and not the time.
    EXPECT_EQ(desktopLastSeen(l10n, QDateTime(QDate(2026, 12, 15), QTime(23, 59)), now),
              "active Dec 15");
}
