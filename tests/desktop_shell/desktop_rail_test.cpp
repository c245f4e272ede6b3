// The rail: which items show, their badges and selection, navigation, and the availability menu
// against the fake PBX.
#include "desktop_shell_fixture.h"

#include "app/desktop_shell/desktop_rail.h"
#include "app/desktop_shell/desktop_rail_avatar.h"
#include "app/desktop_shell/desktop_rail_item.h"
#include "app/desktop_shell/desktop_rail_person.h"
#include "design/pbx_snack.h"
#include "features/auth/auth_controller.h"
#include "features/chat/calls/unread_counts.h"

#include <QJsonObject>

using namespace halvestra;

// Reads the rail the way a user would see it: labels, selection and the person's availability. The
// helpers dereference the rail without a check, so a test must call open() before using them.
class DesktopRailTest : public DesktopShellTest
{
protected:
    // Looked up again on each call, so a rail rebuilt after a state change is picked up; null when
    // none is visible.
    DesktopRail *rail() const { return shown<DesktopRail>(); }
    QStringList labels() const
    {
        QStringList out;
        for (DesktopRailItem *item : rail()->items())
            out << item->label();
        return out;
    }
    // Returns a list rather than one label, so a test also fails when two items are selected at
    // once.
    QStringList selected() const
    {
        QStringList out;
        for (DesktopRailItem *item : rail()->items()) {
            if (item->selected())
                out << item->label();
        }
        return out;
    }
    // Counts requests by path alone, whatever their method. The tests compare it with exact
    // numbers to prove that a choice was sent once or not at all.
    int patches() const
    {
        return int(
            app->pbx.server().requestsTo(QStringLiteral("/api/v1/mobile/availability")).size());
    }
    // Empty when the signed-in identity has no person, as the last test of this fixture sets up.
    std::optional<EmployeeAvailability> shownAvailability() const
    {
        return rail()->person()->availability();
    }
};

// Switches the features while the rail is already open, so it must rebuild its items from the
// summary and keep their order: Conversations goes in front, Files between Contacts and Settings.
TEST_F(DesktopRailTest, ItemsFollowTheCollaborationSwitches)
{
    makeApp();
    setCollaboration(false, false);
    open(QSize(1280, 800));
    EXPECT_EQ(labels(), (QStringList{"Calls", "Contacts", "Settings"}));
    setCollaboration(true, false);
    EXPECT_EQ(labels(), (QStringList{"Conversations", "Calls", "Contacts", "Settings"}));
    setCollaboration(true, true);
    EXPECT_EQ(labels(), (QStringList{"Conversations", "Calls", "Contacts", "Files", "Settings"}));
    EXPECT_EQ(rail()->accessibleName(), QStringLiteral("Main navigation"));
    EXPECT_EQ(rail()->width(), DesktopRail::railWidth);
}

// The badge shows missed calls and messages added together, while the accessible name keeps them
// apart. With 1 call and 2 messages the badge reads "3"; 150 exceeds the two-digit limit and reads
// "99+", but exactly 99 is still shown as a number. Zero leaves the text empty.
TEST_F(DesktopRailTest, UnreadBadge)
{
    makeApp();
    setCollaboration(true, true);
    open(QSize(1280, 800));
    const struct
    {
        int calls, messages;
        const char *badge;
        // The spoken name puts messages before calls and leaves out a part whose count is zero. A
        // single missed call is read without a number.
        const char *heard;
    } rows[] = {
        {1, 2, "3", "Conversations, 2 unread messages, Missed call"},
        {0, 150, "99+", "Conversations, 150 unread messages"},
        {99, 0, "99", "Conversations, 99 missed calls"},
        {0, 0, "", "Conversations"},
    };
    for (const auto &row : rows) {
        UnreadCounts counts;
        counts.chatMissedCalls = row.calls;
        counts.chatMessages = row.messages;
        container().read(unreadCountsProvider)->set(counts);
        settle();
        DesktopRailItem *item = rail()->item(QStringLiteral("Conversations"));
        // Must be fatal, since the next lines dereference the item.
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->badgeText(), QString::fromLatin1(row.badge));
        EXPECT_EQ(item->accessibleName(), QString::fromLatin1(row.heard));
    }
}

// Checks both directions: a location selects its item, including sub-pages such as "/dialer" under
// Calls, and a click on an item moves the router.
TEST_F(DesktopRailTest, SelectionAndNavigation)
{
    makeApp();
    setCollaboration(true, true);
    open(QSize(1280, 800));
    const std::pair<const char *, QStringList> rows[] = {
        {"/history", {"Calls"}},        {"/voicemail", {"Calls"}},
        {"/dialer", {"Calls"}},         {"/chat/c/a1", {"Conversations"}},
        {"/files/space/s1", {"Files"}}, {"/contacts", {"Contacts"}},
        {"/account", {"Settings"}},
    };
    for (const auto &[path, expected] : rows) {
        go(QString::fromLatin1(path));
        EXPECT_EQ(selected(), expected) << path;
    }
    // The call section selects nothing.
    PhoneState call;
    // The phone is put in a call before the call page is opened. The location check below then
    // rules out a redirect, so the empty selection really belongs to the call section.
    call.status = PhoneStatus::inCall;
    setPhone(call);
    go(QStringLiteral("/call/transfer"));
    EXPECT_EQ(router()->location(), QStringLiteral("/call/transfer"));
    EXPECT_TRUE(selected().isEmpty());
    // Ends the call again, so the clicks below run without one.
    setPhone(PhoneState::withoutCall(PhoneStatus::ready));

    // Each target differs from the one before it, so every click has to navigate to pass.
    for (const auto &[label, path] :
         std::initializer_list<std::pair<const char *, const char *>>{{"Conversations", "/chat"},
                                                                      {"Files", "/files"},
                                                                      {"Contacts", "/contacts"},
                                                                      {"Settings", "/account"},
                                                                      {"Calls", "/history"}}) {
        QTest::mouseClick(rail()->item(QString::fromLatin1(label)), Qt::LeftButton);
        settle();
        EXPECT_EQ(router()->location(), QString::fromLatin1(path)) << label;
        EXPECT_EQ(router()->entries().size(), 1u); // replaced, not pushed
    }
    EXPECT_EQ(rail()->item(QStringLiteral("Settings"))->toolTip(), QStringLiteral("Settings"));
}

// Follows one choice all the way: menu, request body, then the avatar mark and tooltip built from
// the new availability.
TEST_F(DesktopRailTest, ChoosingBreakSendsItAndMovesTheMark)
{
    makeApp();
    open(QSize(1280, 800));
    DesktopRailPerson *person = rail()->person();
    EXPECT_EQ(person->toolTip(), QStringLiteral("Anna Nowak, Available"));
    // One letter, although the name has two words.
    EXPECT_EQ(person->avatar()->initials(), QStringLiteral("A"));
    EXPECT_EQ(person->avatar()->presence(), PresenceShape::available);
    QTest::mouseClick(person, Qt::LeftButton);
    choose(1);
    // The new value appears after the fake PBX has answered, so the test waits for it instead of
    // just settling.
    ASSERT_TRUE(waitUntil([&] { return shownAvailability() == EmployeeAvailability::onBreak; }));
    EXPECT_EQ(patches(), 1);
    EXPECT_EQ(app->pbx.server()
                  .requestsTo(QStringLiteral("/api/v1/mobile/availability"))
                  .last()
                  .json()
                  .toObject(),
              (QJsonObject{{"availability", "break"}}));
    EXPECT_EQ(rail()->person()->avatar()->presence(), PresenceShape::away);
    EXPECT_EQ(rail()->person()->toolTip(), QStringLiteral("Anna Nowak, Break"));

    // The availability already set sends nothing.
    QTest::mouseClick(rail()->person(), Qt::LeftButton);
    // Same index as before, which is now the current availability; the count of requests has to
    // stay at 1.
    choose(1);
    settle();
    EXPECT_EQ(patches(), 1);
}

// After a refused change the old availability must still stand and no snack may appear.
TEST_F(DesktopRailTest, ARefusalChangesNothingAndShowsNothing)
{
    makeApp();
    open(QSize(1280, 800));
    // Sets the answer before the click, so the one request this test makes is refused.
    app->pbx.server().route("PATCH", "/api/v1/mobile/availability",
                            [](const HttpRequest &) { return HttpResponse::json(500, "{}"); });
    QTest::mouseClick(rail()->person(), Qt::LeftButton);
    choose(2);
    // Waits in two steps. Looking at busy() alone could succeed before the request had even
    // started.
    ASSERT_TRUE(waitUntil([&] { return patches() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return !rail()->person()->busy(); }));
    settle();
    EXPECT_EQ(shownAvailability(), EmployeeAvailability::available);
    EXPECT_EQ(rail()->person()->avatar()->presence(), PresenceShape::available);
    EXPECT_TRUE(visible<PbxSnack>().isEmpty());
}

// The held answer keeps the change running for as long as the test needs, so the second click is
// certain to fall within it.
TEST_F(DesktopRailTest, TapsWhileAChangeRunsAreIgnored)
{
    makeApp();
    open(QSize(1280, 800));
    app->pbx.server().route("PATCH", "/api/v1/mobile/availability", [](const HttpRequest &) {
        return HttpResponse::ofMode(HttpResponse::Mode::hold);
    });
    QTest::mouseClick(rail()->person(), Qt::LeftButton);
    choose(2);
    ASSERT_TRUE(waitUntil([&] { return patches() == 1; }));
    EXPECT_TRUE(rail()->person()->busy());
    QTest::mouseClick(rail()->person(), Qt::LeftButton);
    settle();
    EXPECT_EQ(openMenu(), nullptr);
    // Answers the held request before TearDown, so it is not left waiting; its outcome is not
    // checked here.
    app->pbx.server().releaseHeld(HttpResponse::json(500, "{}"));
}

// Without a person there is no availability to change: the tooltip falls back to the phone number,
// the avatar has neither initials nor mark, and a click opens nothing.
TEST_F(DesktopRailTest, ANumberWithoutAPersonHasNoMenu)
{
    makeApp();
    // Edits a copy, so the identity object the auth state holds stays as it is until
    // updateIdentity() hands over the new one.
    auto identity = std::make_shared<MobileIdentity>(*app->auth()->state().identity);
    identity->person.reset();
    app->auth()->updateIdentity(identity);
    open(QSize(1280, 800));
    DesktopRailPerson *person = rail()->person();
    EXPECT_EQ(person->availability(), std::nullopt);
    EXPECT_EQ(person->toolTip(), QStringLiteral("+48 22 100 10 01"));
    EXPECT_EQ(person->avatar()->presence(), std::nullopt);
    EXPECT_EQ(person->avatar()->initials(), QString());
    QTest::mouseClick(person, Qt::LeftButton);
    settle();
    EXPECT_EQ(openMenu(), nullptr);
}
