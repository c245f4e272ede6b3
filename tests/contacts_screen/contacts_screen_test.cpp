/*
 * Drives the team and clients lists the way a user does and reads the result back from the visible
 * rows, headers, banners and notices. Directory data is planted in the fake PBX before sign-in,
 * then the screen is opened and the test waits until the expected texts appear, as answers arrive
 * asynchronously. Timed behaviour runs on the app's fake clock, which tests advance by the
 * screen's own intervals. Request counts are compared before and after a step to show whether the
 * screen went back to the PBX.
 */
#include "contacts_screen_fixture.h"

#include "app/router/app_redirect.h"
#include "app/router/app_router.h"
#include "app/router/router.h"
#include "app/screens/contacts/clients_list_view.h"
#include "app/screens/contacts/team_list_view.h"
#include "app/screens/contacts/team_member_summary.h"
#include "design/failure_view.h"
#include "design/notice.h"
#include "design/pbx_group_header.h"
#include "design/pbx_info_banner.h"
#include "design/pbx_lazy_list.h"
#include "design/pbx_list_row.h"
#include "design/pbx_segmented.h"
#include "design/pbx_snack.h"
#include "design/skeleton_rows.h"
#include "features/contacts/colleague_presence_controller.h"
#include "features/contacts/directory_lists.h"
#include "platform/api/api_exception.h"

#include "features/chat/collaboration_summary.h"
#include "support/account_fixture/usable_chat.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

// The last argument marks the user's own row, which is Anna's here. The statuses are those of the
// team list itself, which live presence may override later.
QJsonArray threeColleagues()
{
    return {FakePbxDirectory::member("s-1", "Anna Nowak", "101", "available", true),
            FakePbxDirectory::member("s-2", "Jan Kowalski", "102", "available"),
            FakePbxDirectory::member("s-3", "Ewa Wiśniewska", "103", "unavailable")};
}

} // namespace

class TeamViewTest : public ContactsScreenTest
{
protected:
    // Joins name and status of the visible tiles in order, so one comparison covers texts, order
    // and the number of rows.
    QStringList tileLines() const
    {
        QStringList lines;
        for (auto *tile : visible<TeamMemberSummary>())
            lines << tile->nameText() + QStringLiteral(" | ") + tile->statusText();
        return lines;
    }
    QStringList headers() const
    {
        QStringList labels;
        for (auto *header : visible<PbxGroupHeader>())
            labels << header->accessibleName();
        return labels;
    }
    QStringList banners() const
    {
        QStringList texts;
        for (auto *banner : visible<PbxInfoBanner>())
            texts << banner->accessibleName();
        return texts;
    }
    // Counts since the app was made, so a test takes a count first and compares against it.
    int teamRequests() { return int(app->pbx.server().requestsTo("/api/v1/mobile/team").size()); }
};

TEST_F(TeamViewTest, TheTeamWithLivePresenceFromPollAndEvent)
{
    directory->team = threeColleagues();
    directory->presenceVersion = "41";
    // The team list calls Jan "available" while presence has him in a call; the tile has to show
    // the presence.
    directory->colleagues = {FakePbxDirectory::colleague("s-2", "102", "in_call")};
    app->signIn();
    open();
    // Waits for the presence text and not just for a tile, because the team answer alone would
    // show him as available.
    ASSERT_TRUE(waitUntil([&] { return tileLines().contains("Jan Kowalski | On a call, 102"); }))
        << tileLines().join('\n').toStdString();
    EXPECT_EQ(tileLines(),
              (QStringList{"Anna Nowak (you) | Available, 101", "Jan Kowalski | On a call, 102",
                           "Ewa Wiśniewska | Unavailable, 103"}));
    EXPECT_EQ(headers(), QStringList{"3 people"});
    shoot("team_en");

    // A presence event changes the tile without another request.
    const int requests = teamRequests();
    auto *presence = app->container->read(colleaguePresenceProvider);
    // The previousVersion of the frame equals the polled version 41, so the change follows
    // directly on what the app already holds, and refresh is false. Ewa moves from unavailable to
    // ringing.
    presence->receivedFrame(QString::fromUtf8(
        QJsonDocument(QJsonObject{{"version", "42"},
                                  {"previousVersion", "41"},
                                  {"changes", QJsonArray{QJsonObject{{"subscriberId", "s-3"},
                                                                     {"presence", "ringing"}}}},
                                  {"refresh", false}})
            .toJson()));
    ASSERT_TRUE(waitUntil([&] { return tileLines().contains("Ewa Wiśniewska | Ringing, 103"); }));
    EXPECT_EQ(teamRequests(), requests);
}

TEST_F(TeamViewTest, PolishTextsAndTheWholeTeamCounted)
{
    app->signIn();
    // Polish has three plural forms here, and the sizes 1, 3 and 5 pick one each.
    const std::vector<std::pair<int, QString>> sizes{{1, "1 osoba"}, {3, "3 osoby"}, {5, "5 osób"}};
    for (const auto &[size, header] : sizes) {
        QJsonArray team;
        for (int i = 0; i < size; ++i)
            team.append(FakePbxDirectory::member(QStringLiteral("s-%1").arg(i),
                                                 QStringLiteral("Osoba %1").arg(i),
                                                 QString::number(200 + i), "busy"));
        directory->team = team;
        open("pl");
        // The app stays the same between passes, so the wait is for the new size in the header and
        // not just for any header.
        ASSERT_TRUE(waitUntil([&] { return headers() == QStringList{header}; }))
            << headers().join(',').toStdString();
        EXPECT_EQ(visible<TeamMemberSummary>().first()->statusText(), "W rozmowie, 200");
        if (size == 3)
            shoot("team_pl");
        // Only one row matches, the header still counts everybody.
        type("osoba 0");
        // Names run from "Osoba 0" upwards, so the query leaves one row at every size. With a team
        // of one that row is already there and only the header check says anything new.
        ASSERT_TRUE(waitUntil([&] { return visible<TeamMemberSummary>().size() == 1; }));
        EXPECT_EQ(headers(), QStringList{header});
    }
}

TEST_F(TeamViewTest, TheQueryIsTrimmedLowerCasedAndKeptAcrossViews)
{
    directory->team = threeColleagues();
    directory->contacts = {FakePbxDirectory::client("c-1", "Anna Lis", "600 100 200"),
                           FakePbxDirectory::client("c-2", "Beata", "600 300 400")};
    app->signIn();
    open();
    ASSERT_TRUE(waitUntil([&] { return visible<TeamMemberSummary>().size() == 3; }));
    type("  ANNA ");
    // "  ANNA " becomes "anna"; the lists then match it without regard to case.
    EXPECT_EQ(screen->query(), "anna");
    ASSERT_TRUE(waitUntil([&] { return visible<TeamMemberSummary>().size() == 1; }));

    screen->viewChoice()->setSelected(1);
    QTest::mouseClick(screen->viewChoice(), Qt::LeftButton, {},
                      screen->viewChoice()->segmentBoxes().at(1).center().toPoint());
    ASSERT_EQ(screen->view(), ContactsScreen::View::clients);
    ASSERT_TRUE(waitUntil([&] { return !visible<PbxListRow>().isEmpty(); }));
    // The search field is not touched after the switch, so "anna" must still apply: Anna Lis stays
    // and Beata is filtered out.
    QStringList rows;
    for (auto *row : visible<PbxListRow>())
        rows << row->accessibleName();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows.first().startsWith("Anna Lis")) << rows.first().toStdString();

    type("nobody");
    ASSERT_TRUE(waitUntil([&] { return visible<PbxListRow>().isEmpty(); }));
    EXPECT_EQ(banners(), QStringList{"No results."});
    screen->showView(ContactsScreen::View::team);
    ASSERT_TRUE(waitUntil([&] { return banners() == QStringList{"No results."}; }));
    // The header counts the whole team as long as some row matches, but disappears together with
    // the last row.
    EXPECT_TRUE(headers().isEmpty());
}

TEST_F(TeamViewTest, AnEmptyTeamSaysSo)
{
    app->signIn();
    open();
    // An empty team has a sentence of its own, different from the "No results." of a search that
    // matches nobody.
    ASSERT_TRUE(waitUntil(
        [&] { return banners() == QStringList{"There is nobody with an internal number yet."}; }));
    EXPECT_TRUE(headers().isEmpty());
}

TEST_F(TeamViewTest, CallButtonsFollowThePhoneAndSkipTheOwnRow)
{
    directory->team = threeColleagues();
    app->signIn();
    open();
    ASSERT_TRUE(waitUntil([&] { return visible<TeamMemberSummary>().size() == 3; }));
    // The own row has no call button at all, where other rows would have theirs disabled when the
    // phone cannot call.
    EXPECT_EQ(buttonNamed("Call Anna Nowak"), nullptr);
    EXPECT_EQ(buttonNamed("Message Jan Kowalski"), nullptr); // no chat yet
    PbxButton *call = buttonNamed("Call Jan Kowalski");
    ASSERT_NE(call, nullptr);
    EXPECT_TRUE(call->isEnabled());
    call->click();
    // The recorder holds the number first and the display name second.
    EXPECT_EQ(calls->calls, (QList<std::pair<QString, QString>>{{"102", "Jan Kowalski"}}));

    auto *phone = static_cast<PhoneStateStandIn *>(app->container->read(phoneControllerProvider));
    const auto withStatus = [](PhoneStatus status) {
        PhoneState state;
        state.status = status;
        return state;
    };
    // Being in a call, idle or in error disables the buttons. The checks follow set() without a
    // wait, so the rows must react at once.
    for (const PhoneStatus status : {PhoneStatus::inCall, PhoneStatus::idle, PhoneStatus::error}) {
        phone->set(withStatus(status));
        EXPECT_FALSE(buttonNamed("Call Jan Kowalski")->isEnabled());
        EXPECT_FALSE(buttonNamed("Call Ewa Wiśniewska")->isEnabled());
    }
    // A phone that is still connecting already allows a call, unlike the three statuses above.
    phone->set(withStatus(PhoneStatus::connecting));
    EXPECT_TRUE(buttonNamed("Call Jan Kowalski")->isEnabled());
}

TEST_F(TeamViewTest, MessageButtonsOnlyWithUsableChat)
{
    // The chat person and the conversation are planted before sign-in, and ready() is asked after
    // it. Jan is linked to his team row through the chat person; Ewa gets none, which is why her
    // row stays without a button.
    UsableChat chat(*app);
    const QString jan = chat.chat.addPerson("Jan Kowalski", "102");
    const QString existing = chat.chat.addConversation("direct", {jan});
    directory->team = threeColleagues();
    app->signIn();
    ASSERT_TRUE(chat.ready());
    Router *router = app->container->read(appRouterProvider)->router();
    // The message button navigates, and the test reads the target from the router's location, so
    // the router has to be running before the click.
    router->start();
    open();
    ASSERT_TRUE(waitUntil([&] { return visible<TeamMemberSummary>().size() == 3; }));
    // The chat people come from the PBX once chat is usable.
    ASSERT_TRUE(waitUntil([&] { return buttonNamed("Message Jan Kowalski") != nullptr; }));
    EXPECT_EQ(buttonNamed("Message Anna Nowak"), nullptr);     // the user's own row
    EXPECT_EQ(buttonNamed("Message Ewa Wiśniewska"), nullptr); // no chat person
    shoot("team_chat_en");

    auto *collaboration = app->container->read(collaborationSummaryProvider);
    // Kept so that the usable state can be put back after the loop.
    const CollaborationSummary usable = collaboration->state();
    ASSERT_TRUE(usable.chatUsable());
    // The rows flip one flag each of {true, true, false, false, true, false}: the second, the
    // fifth, the fourth and the first. Any one of these conditions alone has to take the message
    // button away.
    const std::vector<std::pair<const char *, CollaborationSummary>> unusable{
        {"chat off", {true, false, false, false, true, false}},
        {"no actor", {true, true, false, false, false, false}},
        {"notice pending", {true, true, false, true, true, false}},
        {"no status", {false, true, false, false, true, false}},
    };
    for (const auto &[what, summary] : unusable) {
        collaboration->set(summary);
        EXPECT_EQ(buttonNamed("Message Jan Kowalski"), nullptr) << what;
    }
    collaboration->set(usable);
    // Losing chat removes the button at once, but getting it back is waited for.
    ASSERT_TRUE(waitUntil([&] { return buttonNamed("Message Jan Kowalski") != nullptr; }));

    // The direct conversation the PBX already has is opened.
    buttonNamed("Message Jan Kowalski")->click();
    ASSERT_TRUE(waitUntil([&] { return router->location() == Routes::conversation(existing); }))
        << router->location().toStdString();

    chat.chat.failWith("POST", "/v1/mobile/chat/conversations",
                       HttpResponse::error(403, "COLLABORATION_FORBIDDEN", "No."), 1);
    // The planted 403 meets this second click. The user reads the app's own sentence for a missing
    // permission and not the "No." sent by the server.
    buttonNamed("Message Jan Kowalski")->click();
    ASSERT_TRUE(waitUntil([&] { return !window->findChildren<PbxSnack *>().isEmpty(); }));
    EXPECT_EQ(window->findChildren<PbxSnack *>().last()->text(),
              "You do not have permission for this. Ask your administrator if you need it.");
}

TEST_F(TeamViewTest, NoConnectionShowsItsSentenceAndTheListComesBackBySelf)
{
    directory->team = threeColleagues();
    app->signIn();
    // Only after sign-in, so that it is the team request that meets the dead connection.
    app->pbx.down = true;
    open();
    ASSERT_TRUE(waitUntil([&] { return !visible<FailureView>().isEmpty(); }));
    EXPECT_EQ(visible<Notice>().first()->accessibleName(),
              "No connection to the PBX. The list refreshes by itself when the connection is "
              "back.");
    const int requests = teamRequests();
    // One interval gives exactly one more attempt; a retry that fired twice would miss the exact
    // count.
    app->clock->advance(ContactsScreen::retryInterval);
    ASSERT_TRUE(waitUntil([&] { return teamRequests() == requests + 1; }));
    app->pbx.down = false;
    // The screen may still be taking in the last failure when the clock moves, so the clock
    // moves on until the next attempt finds the PBX back.
    ASSERT_TRUE(waitUntil([&] {
        app->clock->advance(ContactsScreen::retryInterval);
        return visible<TeamMemberSummary>().size() == 3;
    }));
    // The rows replace the failure without anyone pressing a button.
    EXPECT_TRUE(visible<FailureView>().isEmpty());
}

TEST_F(TeamViewTest, OtherFailuresAndTheRetryButton)
{
    directory->team = threeColleagues();
    directory->teamFault = HttpResponse::error(500, "BROKEN", "Broken.");
    app->signIn();
    open("pl");
    ASSERT_TRUE(waitUntil([&] { return !visible<FailureView>().isEmpty(); }));
    // An error answered by the PBX gets the general sentence, as the connection sentence would be
    // untrue here.
    EXPECT_EQ(visible<Notice>().first()->accessibleName(), "Nie udało się odczytać listy.");
    directory->teamFault.reset();
    // The clock is not advanced, so the list that follows comes from the button and not from the
    // timed retry.
    buttonNamed("Spróbuj ponownie")->click();
    ASSERT_TRUE(waitUntil([&] { return visible<TeamMemberSummary>().size() == 3; }));

    // A member without "self" fails the whole list as an unreadable answer.
    QJsonArray broken = threeColleagues();
    // The value taken from the array is a copy, so the edited member has to be put back with
    // replace(). Only Jan's entry is damaged; Anna and Ewa are still complete.
    QJsonObject noSelf = broken.at(1).toObject();
    noSelf.remove("self");
    broken.replace(1, noSelf);
    directory->team = broken;
    refreshFuture(*app->container, teamListProvider);
    ASSERT_TRUE(waitUntil([&] { return !visible<FailureView>().isEmpty(); }));
    // The rows read before are gone too: a list that cannot be read in full is not shown in part.
    EXPECT_TRUE(visible<TeamMemberSummary>().isEmpty());
}

TEST_F(TeamViewTest, ASilentPbxLeavesThePlaceholderRows)
{
    // The PBX accepts the request but never answers, which holds the list in its loading state.
    directory->teamFault = HttpResponse::ofMode(HttpResponse::Mode::silent);
    app->signIn();
    open();
    // Waiting for the request to arrive makes sure that the placeholders belong to a running
    // fetch.
    ASSERT_TRUE(waitUntil([&] { return teamRequests() == 1; }));
    QCoreApplication::processEvents();
    ASSERT_EQ(visible<SkeletonRows>().size(), 1);
    EXPECT_EQ(visible<SkeletonRows>().first()->rowCount(), 6);
}

TEST_F(TeamViewTest, TheTeamIsFetchedAgainWhileLivePresenceIsMissing)
{
    directory->team = threeColleagues();
    // Without live presence the statuses in the team list are the only ones there are, so the
    // screen keeps fetching the team at its retry interval.
    directory->presenceFault = HttpResponse::error(503, "DOWN", "Down.");
    app->signIn();
    open();
    ASSERT_TRUE(waitUntil([&] { return visible<TeamMemberSummary>().size() == 3; }));
    const int requests = teamRequests();
    app->clock->advance(ContactsScreen::retryInterval);
    ASSERT_TRUE(waitUntil([&] { return teamRequests() == requests + 1; }));

    directory->presenceFault.reset();
    // Moves the clock to the next presence poll, which now succeeds.
    app->clock->advance(ColleaguePresenceController::pollInterval);
    auto *presence = app->container->read(colleaguePresenceProvider);
    // The poll's wait may also have run the retry while presence was still missing: its fetch
    // of the team ends before the count is taken.
    auto *team = app->container->read(teamListProvider);
    ASSERT_TRUE(
        waitUntil([&] { return presence->state().version.has_value() && !team->state().loading; }));
    // A presence version is held by now and no team fetch is running, so this count can only grow
    // through a new retry.
    const int settled = teamRequests();
    // Three intervals would bring further requests if the screen were still filling in for missing
    // presence.
    app->clock->advance(3 * ContactsScreen::retryInterval);
    QCoreApplication::processEvents();
    EXPECT_EQ(teamRequests(), settled);
}

// Reuses the header and banner helpers of the team tests under a suite name of its own.
class ClientsViewTest : public TeamViewTest
{};

TEST_F(ClientsViewTest, LetterGroupsSortedByCodeUnits)
{
    // The nameless contact goes under "#", which sorts first. "Adam" and "anna" share the group A
    // despite the different case. "Łucja" comes after "Zofia Lis", because the code unit of Ł
    // (0x0141) is greater than that of Z (0x5A); Polish alphabetical order would put it before.
    directory->contacts = {
        FakePbxDirectory::client("c-1", "anna", "600100200"),
        FakePbxDirectory::client("c-2", "Zofia Lis", "+48 600 300 400", QString("ACME Ltd")),
        FakePbxDirectory::client("c-3", "Adam", "600 500 600"),
        FakePbxDirectory::client("c-4", "", "600 700 800"),
        FakePbxDirectory::client("c-5", "Łucja", "600 900 000"),
    };
    app->signIn();
    open();
    screen->showView(ContactsScreen::View::clients);
    ASSERT_TRUE(waitUntil([&] { return visible<PbxListRow>().size() == 5; }));
    EXPECT_EQ(headers(), (QStringList{"#", "A", "Z", "Ł"}));
    QStringList titles;
    // The accessible name continues with other details after a comma, so only the part before the
    // first one is the title; for the nameless contact that is an empty string.
    for (auto *row : visible<PbxListRow>())
        titles << row->accessibleName().section(u',', 0, 0);
    EXPECT_EQ(titles, (QStringList{"", "Adam", "anna", "Zofia Lis", "Łucja"}));
    shoot("clients_en");

    // Organization and phone number can be searched, the call goes to the number as stored.
    type("acme");
    // The name "Zofia Lis" does not contain "acme"; the row matches through "ACME Ltd".
    ASSERT_TRUE(waitUntil([&] { return visible<PbxListRow>().size() == 1; }));
    buttonNamed("Call Zofia Lis")->click();
    EXPECT_EQ(calls->calls, (QList<std::pair<QString, QString>>{{"+48 600 300 400", "Zofia Lis"}}));
    // The letter is put in upper case but keeps its accent, so É forms a group apart from E.
    EXPECT_EQ(ClientsListView::groupLetter("ébène", "#"), "É");
}

TEST_F(ClientsViewTest, EmptyBookAndFailures)
{
    app->signIn();
    open();
    screen->showView(ContactsScreen::View::clients);
    ASSERT_TRUE(
        waitUntil([&] { return banners() == QStringList{"The company contact list is empty."}; }));

    directory->contactsFault = HttpResponse::error(500, "BROKEN", "Broken.");
    // The list was already read as empty, so the fetch has to be started again to meet the fault.
    refreshFuture(*app->container, clientContactsProvider);
    ASSERT_TRUE(waitUntil([&] { return !visible<FailureView>().isEmpty(); }));
    EXPECT_EQ(visible<Notice>().first()->accessibleName(), "Could not read the list.");
    directory->contactsFault.reset();
    directory->contacts = {FakePbxDirectory::client("c-1", "Adam", "600")};
    // Here the PBX answered with an error and was not out of reach, and the clients list still
    // retries by itself after one interval.
    app->clock->advance(ContactsScreen::retryInterval);
    ASSERT_TRUE(waitUntil([&] { return visible<PbxListRow>().size() == 1; }));
}

TEST_F(ClientsViewTest, ThePhoneOptionOnlyOnPhones)
{
    app->settle();
    open();
    EXPECT_EQ(screen->views(), (QList<ContactsScreen::View>{ContactsScreen::View::team,
                                                            ContactsScreen::View::clients}));
    // Asking for a view this platform does not offer leaves the current view as it is.
    screen->showView(ContactsScreen::View::phone);
    EXPECT_EQ(screen->view(), ContactsScreen::View::team);

    os = AppOs::android;
    // The platform is read when the provider is built, so a change of os needs a new app. This
    // also closes the window opened above.
    makeApp({});
    app->settle();
    open();
    EXPECT_EQ(screen->views().size(), 3);
}

namespace {

// Names and numbers both follow the index, from "Person 0" with 1000 to "Person 1999" with 2999,
// so a row can be checked from its position.
QList<TeamMember> largeTeam()
{
    QList<TeamMember> team;
    for (int i = 0; i < 2000; ++i) {
        TeamMember member;
        member.subscriberId = QStringLiteral("s-%1").arg(i);
        member.displayName = QStringLiteral("Person %1").arg(i);
        member.primaryNumber = QString::number(1000 + i);
        team.append(member);
    }
    return team;
}

} // namespace

TEST_F(TeamViewTest, ALargeTeamBuildsOnlyTheRowsInView)
{
    // The list comes straight from the provider and not from the fake PBX, so this test needs no
    // sign-in.
    makeApp({teamListProvider.overrideWith([](Ref &) {
        return std::make_unique<FutureController<QList<TeamMember>>>(
            []() -> QCoro::Task<QList<TeamMember>> { co_return largeTeam(); });
    })});
    app->settle();
    open();
    ASSERT_TRUE(waitUntil([&] { return !visible<TeamMemberSummary>().isEmpty(); }));
    auto *list = window->findChild<TeamListView *>()->list();
    EXPECT_EQ(list->itemCount(), 2001); // the header and every member
    // The exact count depends on row heights and the window; the bound only has to be far below
    // 2001.
    EXPECT_LT(list->builtCount(), 40);
    // Item 0 is the header, so item 1500 shows the member with index 1499.
    list->ensureItemVisible(1500);
    QCoreApplication::processEvents();
    ASSERT_NE(list->itemWidget(1500), nullptr);
    EXPECT_EQ(list->itemWidget(1500)->findChild<TeamMemberSummary *>()->member().displayName,
              "Person 1499");
    // Checked again after the jump: rows that were scrolled past must not pile up.
    EXPECT_LT(list->builtCount(), 40);
    type("person 19");
    // "person 19" matches Person 19, the ten from 190 to 199 and the hundred from 1900 to 1999.
    // That makes 111 members, and the header brings it to 112.
    ASSERT_TRUE(waitUntil([&] { return list->itemCount() == 112; }));
}
