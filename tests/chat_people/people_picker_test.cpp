// The people picker, the new conversation sheet and the new group screen over the real chat
// against the fake PBX: the pause before a search is asked, the lists kept by search text, the
// failures and their retry, one direct conversation opened at a time, and a group made from the
// people chosen in the order chosen.
#include "conversation/conversation_fixture.h"

#include "app/desktop_shell/pane_scope.h"
#include "app/screens/chat/new_conversation_sheet.h"
#include "app/screens/chat/new_group_screen.h"
#include "app/screens/chat/people_picker.h"
#include "design/notice.h"
#include "design/pbx_button.h"
#include "design/pbx_search_field.h"
#include "design/pbx_spinner.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "features/chat/collaboration_controller.h"
#include "features/chat/people_queries.h"
#include "l10n/app_localizations.h"
#include "runtime/navigation/route_requests.h"
#include "runtime/navigation/routes.h"

#include "support/run_sync.h"
#include "support/wait_until.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using namespace halvestra;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// Adds the user's own entry and Cara to the fake's people, after the Anna and Ben of the base
// fixture. The fake's order is therefore Anna, Ben, the user, Cara, and the expected id lists rely
// on it. Three rows mean the list has loaded, because the user is left out. Tests that do not call
// signedIn() run without a link.
class ChatPeopleTest : public ConversationFixture
{
protected:
    ChatPeopleTest()
    {
        window.resize(1280, 800);
        setPbxTheme(&window, PbxTheme::light());
        setLocalizationScope(&window, lookupAppLocalizations(u"en"));
        // The PBX lists the user among the people; the picker never does.
        QJsonObject self = chat.me;
        // self is a copy, so the presence goes into the people list and leaves chat.me as it was.
        self.insert(QStringLiteral("presence"), QStringLiteral("available"));
        chat.people.append(self);
        cara = chat.addPerson(QStringLiteral("Cara"), QStringLiteral("104"));
    }

    QString ownId() const { return chat.me.value(QStringLiteral("id")).toString(); }
    // The limits are taken out, changed and put back because toObject() gives a copy. This changes
    // only what the fake will answer; the app learns the limit when it reads the status, so the
    // test sets it before signing in.
    void setLimit(qint64 limit)
    {
        QJsonObject limits = chat.status->value(QStringLiteral("limits")).toObject();
        limits.insert(QStringLiteral("maxGroupMembers"), limit);
        chat.status->insert(QStringLiteral("limits"), limits);
    }
    // The app goes by the status it read last, so a change made after sign-in needs a refresh of
    // collaborationProvider.
    void setGroupCreation(const QString &who)
    {
        chat.status->insert(QStringLiteral("groupCreation"), who);
    }
    // No panel hosts the sheet here, hence the null handle. The window owns the sheet, and a test
    // deletes it where closing is the point.
    NewConversationSheet *sheet()
    {
        auto *made = new NewConversationSheet(app.container(), PbxPanelHandle(nullptr),
                                              lookupAppLocalizations(u"en"), &window);
        made->resize(480, 700);
        window.show();
        made->show();
        return made;
    }
    NewGroupScreen *groupScreen(QWidget *parent = nullptr)
    {
        auto *made = new NewGroupScreen(app.container(), parent ? parent : &window);
        made->resize(700, 800);
        window.show();
        made->show();
        return made;
    }
    // Types into a picker's field and lets the pause pass.
    void type(PeopleSearchField *field, const QString &text)
    {
        field->field()->setText(text);
        // Uses the field's own constant, so the helper still fits when the pause is changed. The
        // two tests of the pause itself use fixed milliseconds and would have to be adjusted.
        app.clock.advance(PeopleSearchField::pause);
    }
    // The ids come in row order, so comparing the list checks the order as well as the people.
    static QStringList idsOf(PeopleResults *results)
    {
        QStringList ids;
        for (PersonRow *row : results->rows())
            ids << row->actorId();
        return ids;
    }
    // Gives null for a person who is not listed; tap() checks for that before it clicks.
    static PersonRow *rowOf(PeopleResults *results, const QString &id)
    {
        for (PersonRow *row : results->rows())
            if (row->actorId() == id)
                return row;
        return nullptr;
    }
    // Clicks at 30, 20 in the view's own coordinates, not at the centre that QTest takes by
    // default, so the view has to be larger than that. ASSERT_NE requires the function to stay
    // void.
    static void tap(QWidget *view)
    {
        ASSERT_NE(view, nullptr);
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(30, 20));
    }
    // isHidden() looks at the notice's own flag and not at its parents, so a notice counts as soon
    // as it is turned on. An empty result means that no notice of that name is showing a text.
    static QString noticeOf(QWidget *root, const QString &name)
    {
        for (Notice *notice : root->findChildren<Notice *>(name))
            if (!notice->isHidden())
                return notice->text();
        return {};
    }
    // The whole query string has to match: "query=Ben" for a search, an empty string for the list
    // without text.
    int peopleAsked(const QString &query) const { return int(chat.peopleRequests.count(query)); }

    QWidget window;
    QString cara;
};

// Five keys at 40 ms apiece take 200 ms, during which nothing may be asked. Another 250 ms makes
// 290 ms since the last key, and by then one request has gone out. It asks for "Cara", without the
// space typed last.
TEST_F(ChatPeopleTest, FiveKeysWithinThePauseAskOnceForTheWholeText)
{
    signedIn();
    NewConversationSheet *view = sheet();
    ASSERT_TRUE(waitUntil([&] { return view->results()->rows().size() == 3; }));
    const qsizetype before = chat.peopleRequests.size();
    for (const QString &text : {u"C"_s, u"Ca"_s, u"Car"_s, u"Cara"_s, u"Cara "_s}) {
        view->searchField()->field()->setText(text);
        app.clock.advance(40ms);
    }
    EXPECT_EQ(chat.peopleRequests.size(), before);
    app.clock.advance(250ms);
    ASSERT_TRUE(waitUntil([&] { return idsOf(view->results()) == QStringList{cara}; }));
    // before was taken after the sheet had loaded, so its opening request is not counted.
    // Comparing the whole remainder rules out extra requests for "C" or "Ca".
    EXPECT_EQ(chat.peopleRequests.mid(before), QStringList{u"query=Cara"_s});
}

// Three spaces are trimmed to an empty query, which brings back the full list instead of searching
// for spaces.
TEST_F(ChatPeopleTest, SpacesListEverybodyButTheUser)
{
    signedIn();
    NewConversationSheet *view = sheet();
    type(view->searchField(), u"Ann"_s);
    ASSERT_TRUE(waitUntil([&] { return idsOf(view->results()) == QStringList{anna}; }));
    type(view->searchField(), u"   "_s);
    ASSERT_TRUE(waitUntil([&] { return view->results()->query().isEmpty(); }));
    EXPECT_TRUE(waitUntil([&] { return idsOf(view->results()) == QStringList{anna, ben, cara}; }));
    EXPECT_FALSE(idsOf(view->results()).contains(ownId()));
    // The list for no text was kept from the start: nothing more was asked.
    EXPECT_EQ(peopleAsked(QString()), 1);
}

// 200 ms lies within the pause and the further second well past it, so a timer that outlived the
// sheet would have asked for Ben by then.
TEST_F(ChatPeopleTest, APickerClosedWithinThePauseDeliversNothing)
{
    signedIn();
    NewConversationSheet *view = sheet();
    ASSERT_TRUE(waitUntil([&] { return view->results()->rows().size() == 3; }));
    view->searchField()->field()->setText(u"Ben"_s);
    app.clock.advance(200ms);
    delete view;
    app.clock.advance(1s);
    QCoreApplication::processEvents();
    EXPECT_EQ(peopleAsked(u"query=Ben"_s), 0);
}

// The three people are loaded but left out by the caller, so the list ends up empty without a
// failure. With no text the notice says there is no one else to write to; with "a" typed it speaks
// of the search instead.
TEST_F(ChatPeopleTest, EveryoneLeftOutSaysNoResultsOnlyForATypedQuery)
{
    signedIn();
    auto *results = new PeopleResults(
        app.container(),
        [](const Person &p, QWidget *parent) {
            // The caller builds the rows, and the list hands over the parent to create them under.
            return new PersonRow(p, {}, nullptr, std::nullopt, parent);
        },
        {}, &window);
    window.show();
    results->setLeftOut({anna, ben, cara});
    ASSERT_TRUE(waitUntil([&] { return !noticeOf(results, u"people-empty"_s).isEmpty(); }));
    EXPECT_EQ(noticeOf(results, u"people-empty"_s),
              u"There is no one else you can write to yet."_s);
    results->setQuery(u"a"_s);
    ASSERT_TRUE(
        waitUntil([&] { return noticeOf(results, u"people-empty"_s) == u"No results."_s; }));
}

// In a picker row the label wins over the subscriber number: 102 is spoken although 5102 is there
// too. The details header does the reverse. A missing number leaves no gap between the commas. The
// persons are made by hand, so no sign-in is needed.
TEST_F(ChatPeopleTest, TheNumberFallsBackFromLabelToSubscriberNumberToNone)
{
    window.show();
    struct Case
    {
        std::optional<QString> label;
        std::optional<QString> subscriber;
        QString spoken;
    };
    const QList<Case> cases{
        {u"102"_s, u"5102"_s, u"Anna, Number 102, Sales, Available"_s},
        {std::nullopt, u"5102"_s, u"Anna, Number 5102, Sales, Available"_s},
        {std::nullopt, std::nullopt, u"Anna, Sales, Available"_s},
    };
    for (const Case &c : cases) {
        Person person;
        person.id = u"p1"_s;
        person.displayName = u"Anna"_s;
        person.numberLabel = c.label;
        person.subscriberNumber = c.subscriber;
        person.departmentName = u"Sales"_s;
        person.presence = TeamPresence::available;
        // The row lives on the stack but has the window as its parent. It is destroyed at the end
        // of the round, before the window, and takes itself out of the parent's children, so it is
        // not deleted twice.
        PersonRow row(person, {}, nullptr, std::nullopt, &window);
        EXPECT_EQ(row.spokenLabel(), c.spoken);
        EXPECT_EQ(row.accessibleName(), c.spoken);
    }
}

// The lists outlive the sheets: two sheets in a row cost one request. A new own actor makes the
// kept list unusable, yet the second request waits until a sheet reads it.
TEST_F(ChatPeopleTest, KeptListsAreNotAskedAgainAndALinkChangeWaitsForAPicker)
{
    signedIn();
    {
        NewConversationSheet *view = sheet();
        ASSERT_TRUE(waitUntil([&] { return view->results()->rows().size() == 3; }));
        delete view;
    }
    NewConversationSheet *again = sheet();
    // Checked without a wait on purpose: the rows have to be there as soon as the sheet is made.
    EXPECT_EQ(again->results()->rows().size(), 3);
    delete again;
    EXPECT_EQ(peopleAsked(QString()), 1);

    // A new own actor with no picker open asks nothing until a picker reads the list.
    ChatPeopleQueries *queries = app.container().read(chatPeopleProvider);
    // With Anna as the own actor she drops out and the signed-in user appears, so the third sheet
    // lists Ben, the user and Cara.
    queries->setOwnActorId(anna);
    QCoreApplication::processEvents();
    EXPECT_EQ(peopleAsked(QString()), 1);
    NewConversationSheet *third = sheet();
    ASSERT_TRUE(waitUntil([&] {
        return idsOf(third->results()) == QStringList{ben, ownId(), cara};
    }));
    EXPECT_EQ(peopleAsked(QString()), 2);
}

// signedIn() is not called, so there is no link. That counts as an empty list and not as a
// failure, and no request goes out.
TEST_F(ChatPeopleTest, WithoutALinkNobodyIsListedAndNothingIsAsked)
{
    NewConversationSheet *view = sheet();
    ASSERT_TRUE(waitUntil([&] { return !noticeOf(view, u"people-empty"_s).isEmpty(); }));
    EXPECT_TRUE(noticeOf(view, u"people-failure"_s).isEmpty());
    EXPECT_TRUE(chat.peopleRequests.isEmpty());
}

// The forced answer is used up by one request, so the retry succeeds. "An0" matches nobody, hence
// "No results." at the end. The number gives a further case its own query, which could not be
// answered from a list kept earlier. The answer's "Boom." is not what the user reads.
TEST_F(ChatPeopleTest, FailuresShowTheirTextAndTryAgainAsksForThatQueryOnly)
{
    signedIn();
    struct Case
    {
        HttpResponse response;
        QString text;
    };
    const QList<Case> cases{
        {HttpResponse::error(500, u"INTERNAL"_s, u"Boom."_s), u"Could not read the list."_s},
    };
    int round = 0;
    for (const Case &c : cases) {
        const QString query = u"An"_s + QString::number(round++);
        chat.failWith("GET", "/v1/mobile/chat/people", c.response, 1);
        auto *results = new PeopleResults(
            app.container(),
            [](const Person &p, QWidget *parent) {
                return new PersonRow(p, {}, nullptr, std::nullopt, parent);
            },
            {}, &window);
        window.show();
        results->setQuery(query);
        ASSERT_TRUE(
            waitUntil([&] { return noticeOf(results, u"people-failure"_s) == c.text; }, 20s));
        // Taken after the failure, so the failed request is not counted and the retry has to add
        // exactly one, with the same query.
        const QStringList before = chat.peopleRequests;
        auto *retry = results->findChild<PbxButton *>(u"people-retry"_s);
        ASSERT_NE(retry, nullptr);
        retry->click();
        ASSERT_TRUE(
            waitUntil([&] { return noticeOf(results, u"people-empty"_s) == u"No results."_s; }));
        EXPECT_EQ(chat.peopleRequests.mid(before.size()), QStringList{u"query="_s + query});
        delete results;
    }
}

// While one conversation is being opened, further taps are ignored: Ben tapped right after Cara
// leaves opening() at Cara and the spinner in her row. The forced 403 applies to one POST, so the
// later tap on Cara goes through.
TEST_F(ChatPeopleTest, ASecondTapWhileOpeningDoesNothingAndAFailureKeepsTheSheet)
{
    signedIn();
    chat.failWith("POST", "/v1/mobile/chat/conversations",
                  HttpResponse::error(403, u"COLLABORATION_FORBIDDEN"_s, u"No."_s), 1);
    NewConversationSheet *view = sheet();
    ASSERT_TRUE(waitUntil([&] { return view->results()->rows().size() == 3; }));
    tap(rowOf(view->results(), cara));
    tap(rowOf(view->results(), ben));
    // Read straight after the taps, without a wait, because the tap itself has to set this state;
    // otherwise a quick second tap would get through.
    EXPECT_EQ(view->opening(), cara);
    EXPECT_NE(rowOf(view->results(), cara)->findChild<PbxSpinner *>(), nullptr);
    EXPECT_EQ(rowOf(view->results(), ben)->findChild<PbxSpinner *>(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return view->error().has_value(); }, 20s));
    EXPECT_EQ(*view->error(), u"You do not have permission for this. Ask your administrator if "
                              u"you need it."_s);
    EXPECT_EQ(noticeOf(view, u"new-conversation-error"_s), *view->error());
    EXPECT_FALSE(view->opening());
    EXPECT_EQ(rowOf(view->results(), cara)->findChild<PbxSpinner *>(), nullptr);

    // The next tap clears the sentence and opens the conversation.
    QSignalSpy went(app.container().read(routeRequestsProvider).get(), &RouteRequests::goRequested);
    tap(rowOf(view->results(), cara));
    EXPECT_FALSE(view->error());
    ASSERT_TRUE(went.wait(20000));
    const auto opened = chatController()->state().conversations;
    // The peer is tested before its id is read, since a conversation can come without one.
    const auto direct = std::find_if(opened.cbegin(), opened.cend(), [&](const Conversation &c) {
        return c.peer && c.peer->id == cara;
    });
    ASSERT_NE(direct, opened.cend());
    EXPECT_EQ(went.first().first().toString(), Routes::conversation(direct->id));
}

// The opening goes on after the sheet is deleted. The two waits let the new conversation reach the
// fake's feed and then the app's state, so the spy is checked after the opening has finished.
// Checked right after the delete, it would be empty in either case.
TEST_F(ChatPeopleTest, ASheetClosedWhileOpeningNavigatesNowhere)
{
    signedIn();
    NewConversationSheet *view = sheet();
    ASSERT_TRUE(waitUntil([&] { return view->results()->rows().size() == 3; }));
    QSignalSpy went(app.container().read(routeRequestsProvider).get(), &RouteRequests::goRequested);
    const qsizetype before = chat.feed().size();
    tap(rowOf(view->results(), cara));
    delete view;
    ASSERT_TRUE(waitUntil([&] { return chat.feed().size() > before; }, 20s));
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const Conversation &c : chatController()->state().conversations)
                if (c.peer && c.peer->id == cara)
                    return true;
            return false;
        },
        20s));
    QCoreApplication::processEvents();
    EXPECT_TRUE(went.isEmpty());
}

// The entry needs both conditions: the status lets the user create groups, and no search text is
// typed. The second and third cases break one condition apiece.
TEST_F(ChatPeopleTest, TheNewGroupEntryFollowsGroupCreationAndTheQuery)
{
    struct Case
    {
        QString creation;
        QString query;
        bool shown;
    };
    const QList<Case> cases{
        {u"everyone"_s, QString(), true},
        {u"everyone"_s, u"Ann"_s, false},
        {u"administrators"_s, QString(), false},
    };
    signedIn();
    for (const Case &c : cases) {
        setGroupCreation(c.creation);
        // Without this refresh the last case would still be judged by the "everyone" of the case
        // before it.
        runSync(app.container().read(collaborationProvider)->refresh());
        NewConversationSheet *view = sheet();
        if (!c.query.isEmpty())
            type(view->searchField(), c.query);
        ASSERT_TRUE(waitUntil([&] { return !view->results()->rows().isEmpty(); }, 20s));
        QWidget *entry = view->newGroupEntry();
        // An entry that was not made and one that is hidden count alike as not shown.
        EXPECT_EQ(entry && !entry->isHidden(), c.shown)
            << c.creation.toStdString() << " " << c.query.toStdString();
        delete view;
    }
}

// The user counts towards the limit, so 256 leaves room for 255 others. p0 to p254 are accepted,
// and the 256th toggle, p255, is refused with the sentence. Nobody signs in here, so no status
// replaces the default.
TEST_F(ChatPeopleTest, TheDefaultLimitRefusesThe256thPerson)
{
    // Not shown: the choices alone are under test, not 256 rebuilds of the chips.
    auto *screen = new NewGroupScreen(app.container(), &window);
    EXPECT_EQ(screen->limit(), 256);
    for (int i = 0; i < 256; ++i) {
        Person person;
        person.id = u"p"_s + QString::number(i);
        person.displayName = person.id;
        // Toggling a chosen person takes them out again, so the ids in this loop have to differ.
        screen->toggle(person);
    }
    EXPECT_EQ(screen->chosenIds().size(), 255);
    ASSERT_TRUE(screen->error());
    EXPECT_EQ(*screen->error(), u"A group can have at most 256 people."_s);
}

// The user, Anna and Ben make three, so Cara is refused. The refusal leaves the earlier choices as
// they were.
TEST_F(ChatPeopleTest, AStatusLimitOfThreeRefusesTheThird)
{
    setLimit(3);
    signedIn();
    NewGroupScreen *screen = groupScreen();
    ASSERT_TRUE(waitUntil([&] { return screen->results()->rows().size() == 3; }));
    tap(rowOf(screen->results(), anna));
    tap(rowOf(screen->results(), ben));
    EXPECT_FALSE(screen->error());
    tap(rowOf(screen->results(), cara));
    EXPECT_EQ(screen->chosenIds(), (QStringList{anna, ben}));
    EXPECT_EQ(screen->error(), u"A group can have at most 3 people."_s);
    EXPECT_EQ(noticeOf(screen, u"new-group-error"_s), *screen->error());
    // Unchoosing clears the sentence.
    tap(rowOf(screen->results(), ben));
    EXPECT_FALSE(screen->error());
}

// The button needs somebody chosen and a name that is more than spaces. The test passes through
// people without a name, a blank name, both together, and finally a name without people.
TEST_F(ChatPeopleTest, ChipAndRowUnchooseAlikeAndTheButtonFollows)
{
    signedIn();
    NewGroupScreen *screen = groupScreen();
    ASSERT_TRUE(waitUntil([&] { return screen->results()->rows().size() == 3; }));
    EXPECT_EQ(screen->createButton()->text(), u"Choose people"_s);
    tap(rowOf(screen->results(), ben));
    tap(rowOf(screen->results(), anna));
    EXPECT_EQ(screen->createButton()->text(), u"Create group with 2 people"_s);
    EXPECT_FALSE(screen->createButton()->isEnabled());
    screen->nameField()->setText(u"   "_s);
    EXPECT_FALSE(screen->createButton()->isEnabled());
    screen->nameField()->setText(u" Sales "_s);
    EXPECT_TRUE(screen->createButton()->isEnabled());

    ASSERT_EQ(screen->chips().size(), 2);
    // Ben was chosen first, so the first chip is his and tapping it leaves Anna.
    tap(screen->chips().first());
    EXPECT_EQ(screen->chosenIds(), QStringList{anna});
    EXPECT_EQ(screen->createButton()->text(), u"Create group with 1 person"_s);
    tap(rowOf(screen->results(), anna));
    EXPECT_TRUE(screen->chosenIds().isEmpty());
    EXPECT_TRUE(screen->chips().isEmpty());
    EXPECT_EQ(screen->createButton()->text(), u"Choose people"_s);
    // " Sales " is still in the name field, so the missing people alone turn the button off.
    EXPECT_FALSE(screen->createButton()->isEnabled());
}

// The choices do not depend on the rows in view: Ben stays chosen while the search lists only
// Cara, and she is then added after him.
TEST_F(ChatPeopleTest, TeamShowsOnlyWithoutASearchAndChoicesSurviveIt)
{
    signedIn();
    NewGroupScreen *screen = groupScreen();
    const auto teamShown = [&] {
        for (QWidget *w : screen->findChildren<QWidget *>(u"team-header"_s))
            if (!w->isHidden())
                return true;
        return false;
    };
    ASSERT_TRUE(waitUntil([&] { return screen->results()->rows().size() == 3; }));
    EXPECT_TRUE(teamShown());
    tap(rowOf(screen->results(), ben));
    type(screen->searchField(), u"Cara"_s);
    ASSERT_TRUE(waitUntil([&] { return idsOf(screen->results()) == QStringList{cara}; }));
    EXPECT_FALSE(teamShown());
    EXPECT_EQ(screen->chips().size(), 1);
    tap(rowOf(screen->results(), cara));
    EXPECT_EQ(screen->chosenIds(), (QStringList{ben, cara}));
}

// Cara is chosen before Anna, against the order of the list, so a body sorted by the list would be
// noticed. The first POST is refused and the second accepted, with nothing entered again in
// between.
TEST_F(ChatPeopleTest, CreatingTurnsTheButtonOffAndAFailureTurnsItOnAgain)
{
    signedIn();
    chat.failWith("POST", "/v1/mobile/chat/conversations",
                  HttpResponse::error(403, u"CHAT_GROUP_CREATION_RESTRICTED"_s, u"No."_s), 1);
    NewGroupScreen *screen = groupScreen();
    ASSERT_TRUE(waitUntil([&] { return screen->results()->rows().size() == 3; }));
    tap(rowOf(screen->results(), cara));
    tap(rowOf(screen->results(), anna));
    screen->nameField()->setText(u" Sales "_s);
    screen->createButton()->click();
    // Checked right after the click, before an answer can be processed, because the button has to
    // be off for the whole time of the request.
    EXPECT_TRUE(screen->creating());
    EXPECT_FALSE(screen->createButton()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return screen->error().has_value(); }, 20s));
    EXPECT_FALSE(screen->creating());
    EXPECT_TRUE(screen->createButton()->isEnabled());
    EXPECT_EQ(screen->chosenIds(), (QStringList{cara, anna}));
    // The field keeps its spaces after the failure; the title in the request below is "Sales",
    // without them.
    EXPECT_EQ(screen->nameField()->text(), u" Sales "_s);

    QSignalSpy went(app.container().read(routeRequestsProvider).get(), &RouteRequests::goRequested);
    screen->createButton()->click();
    ASSERT_TRUE(went.wait(20000));
    // requestsTo() is given the path with the /api prefix, while failWith() above is given it
    // without.
    const QList<HttpRequest> posts =
        pbx.server().requestsTo(u"/api/v1/mobile/chat/conversations"_s);
    ASSERT_FALSE(posts.isEmpty());
    // The last request is the accepted one; the refused one was sent before it.
    const QJsonObject body = posts.last().json().toObject();
    EXPECT_EQ(body.value(u"kind"_s).toString(), u"group"_s);
    EXPECT_EQ(body.value(u"title"_s).toString(), u"Sales"_s);
    EXPECT_EQ(body.value(u"memberActorIds"_s).toArray(), (QJsonArray{cara, anna}));
    const auto opened = chatController()->state().conversations;
    const auto group = std::find_if(opened.cbegin(), opened.cend(),
                                    [](const Conversation &c) { return c.title == u"Sales"_s; });
    ASSERT_NE(group, opened.cend());
    EXPECT_EQ(went.first().first().toString(), Routes::conversation(group->id));
}

// The route is expected as soon as closePage() returns, without a wait, and exactly once.
TEST_F(ChatPeopleTest, ThePaneCloseGoesBackToTheChat)
{
    auto *screen = new NewGroupScreen(app.container(), &window);
    auto *pane = new PaneScope(screen, false, {}, &window);
    pane->resize(700, 800);
    window.show();
    QSignalSpy went(app.container().read(routeRequestsProvider).get(), &RouteRequests::goRequested);
    screen->closePage();
    ASSERT_EQ(went.size(), 1);
    EXPECT_EQ(went.first().first().toString(), Routes::chat());
}

// After "z" Polish has one form for 1 and another for the rest, so 2, 5 and 22 share "osobami".
// The member counts of the details screen differ: there 22 goes with 3 and not with 5.
TEST_F(ChatPeopleTest, PolishButtonLabelsFollowTheCount)
{
    const AppLocalizations &pl = lookupAppLocalizations(u"pl");
    const QList<std::pair<int, QString>> cases{
        {1, u"Utwórz grupę z 1 osobą"_s},
        {2, u"Utwórz grupę z 2 osobami"_s},
        {5, u"Utwórz grupę z 5 osobami"_s},
        {22, u"Utwórz grupę z 22 osobami"_s},
    };
    for (const auto &[count, label] : cases)
        EXPECT_EQ(pl.chatGroupCreate(count), label);
}

} // namespace
