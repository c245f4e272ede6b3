/*
 * Runs the desktop contacts area against a fake PBX and checks its list, search, detail pane,
 * buttons and failure views. The fixture fills the directory with three colleagues and two clients
 * before sign-in; the area loads them over the fake server, and the tests select rows and compare
 * the texts shown. Loading and rebuilding rows happen in the event loop, so tests wait for a
 * condition, or let events settle where nothing is expected to change. Time in the reload test
 * comes from the fake clock. The wording of recent calls is tested through free functions, without
 * opening the area.
 */
#include "desktop_people_fixture.h"

#include "app/router/app_router.h"
#include "app/router/router.h"
#include "app/screens/contacts/contact_recent_calls.h"
#include "app/screens/contacts/desktop_contact_detail.h"
#include "app/screens/contacts/desktop_contact_row.h"
#include "app/screens/contacts/desktop_contacts_area.h"
#include "design/failure_view.h"
#include "design/notice.h"
#include "design/pbx_button.h"
#include "design/pbx_info_banner.h"
#include "features/history/history_call.h"
#include "l10n/date_skeletons.h"

#include "support/account_fixture/usable_chat.h"
#include "support/fake_pbx/fake_pbx_history.h"

#include <QJsonObject>

#include <ctime>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

constexpr QSize wide(1100, 760);

// Inserting replaces the value under an existing key, so a member built as available ends up on a
// break. The object is taken by value, so the caller's own stays as it was.
QJsonObject onBreak(QJsonObject member)
{
    member.insert(QStringLiteral("availability"), QStringLiteral("break"));
    return member;
}

QJsonObject inDepartment(QJsonObject member, const QString &department)
{
    member.insert(QStringLiteral("departmentName"), department);
    return member;
}

// The flow is always incoming; tests vary only the number, the start, the answer and the length.
HistoryCall callWith(const QString &number, const QDateTime &start, bool answered, qint64 seconds)
{
    HistoryCall call;
    call.counterparty = number;
    call.startedAt = ChatTime::fromDateTime(start);
    call.answered = answered;
    call.flow = CallFlow::incoming;
    call.billableSeconds = seconds;
    return call;
}

} // namespace

class DesktopContactsTest : public DesktopPeopleTest
{
protected:
    std::unique_ptr<FakePbxHistory> history;
    // Rows and detail belong to this widget. A test that deletes it also sets the pointer to null.
    DesktopContactsArea *area = nullptr;

    void SetUp() override
    {
        DesktopPeopleTest::SetUp();
        // The history attaches to the PBX of the app, which the base SetUp creates; that is why it
        // comes second here and is released first in TearDown.
        history = std::make_unique<FakePbxHistory>(app->pbx);
        // The data carries the edge cases of the tests: the first member is the signed-in user,
        // the second has letters that a plain search must still find, and the third has a number
        // with mixed separators.
        directory->team = {
            FakePbxDirectory::member("s1", "Anna Kowalczyk", "101", "available", true),
            inDepartment(onBreak(FakePbxDirectory::member("s2", "Łukasz Żak", "102", "available")),
                         "Sales"),
            FakePbxDirectory::member("s3", "Celina Wójcik", "+48 600-111-222", "busy"),
        };
        // The organisation of the second client is its own number in formatted form, which the
        // detail must not show twice.
        directory->contacts = {
            FakePbxDirectory::client("k1", "Grzegorz Nowicki", "+48221001020", "Nowicki i Syn"),
            FakePbxDirectory::client("k2", "Front desk", "+48221001030", "+48 22 100 10 30"),
        };
    }
    void TearDown() override
    {
        history.reset();
        DesktopPeopleTest::TearDown();
    }
    // Returns once the three colleagues are listed, so a test that changes the size of the team
    // cannot use it as it stands. A failed wait ends only this helper.
    void openLoaded(const char *language = "en")
    {
        app->signIn();
        area = open<DesktopContactsArea>(wide, language, [this](QWidget *parent) {
            return new DesktopContactsArea(*app->container, new QWidget(parent), parent);
        });
        ASSERT_TRUE(waitUntil([&] { return area->rows().size() == 3; }));
    }
    QStringList names() const
    {
        QStringList shown;
        for (DesktopContactRow *row : area->rows())
            shown << row->content().name;
        return shown;
    }
    // Looks among the current rows each time, because a rebuilt list has new row objects. Gives
    // null if no row has the name.
    DesktopContactRow *row(const QString &name) const
    {
        for (DesktopContactRow *r : area->rows()) {
            if (r->content().name == name)
                return r;
        }
        return nullptr;
    }
    // The list builds its rows once laid out, so a rebuilt list may not hold them yet.
    void tapRow(const QString &name)
    {
        ASSERT_TRUE(waitUntil([&] { return row(name) != nullptr; })) << name.toStdString();
        tap(row(name));
    }
    QStringList bannerTexts() const
    {
        QStringList shown;
        for (auto *banner : visible<PbxInfoBanner>())
            shown << banner->accessibleName();
        return shown;
    }
    // Handling the first round of events may post further ones, which the second round takes. It
    // serves where there is no condition to wait for.
    void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    qsizetype teamLoads() const
    {
        return app->pbx.server().requestsTo(QStringLiteral("/api/v1/mobile/team")).size();
    }
};

TEST_F(DesktopContactsTest, QueriesFilterEachTabWhileTheCaptionCountsEveryone)
{
    openLoaded();
    // An empty query shows everyone, while one of only spaces finds nobody. Names match without
    // regard to case or diacritics, including Ł, and clients also match by organisation. Numbers
    // match by digits: "600 111-2" becomes 6001112, which is part of 48600111222.
    const struct
    {
        const char *query;
        DesktopContactsArea::Tab tab;
        QStringList names;
    } cases[] = {
        {"", DesktopContactsArea::Tab::team, {"Anna Kowalczyk", "Łukasz Żak", "Celina Wójcik"}},
        {"   ", DesktopContactsArea::Tab::team, {}},
        {"lukasz zak", DesktopContactsArea::Tab::team, {"Łukasz Żak"}},
        {"WÓJ", DesktopContactsArea::Tab::team, {"Celina Wójcik"}},
        {"600 111-2", DesktopContactsArea::Tab::team, {"Celina Wójcik"}},
        {"+48600", DesktopContactsArea::Tab::team, {"Celina Wójcik"}},
        {"nobody", DesktopContactsArea::Tab::team, {}},
        {"", DesktopContactsArea::Tab::clients, {"Grzegorz Nowicki", "Front desk"}},
        {"syn", DesktopContactsArea::Tab::clients, {"Grzegorz Nowicki"}},
        {"22 100-10-30", DesktopContactsArea::Tab::clients, {"Front desk"}},
        {"  ", DesktopContactsArea::Tab::clients, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.query);
        // Both the tab and the query are set for each case, so nothing from the case before
        // carries over.
        area->setTab(c.tab);
        area->setQuery(QString::fromUtf8(c.query));
        settle();
        EXPECT_EQ(names(), c.names);
        if (c.tab == DesktopContactsArea::Tab::team) {
            // The caption counts the whole team even when the query leaves one row or none.
            EXPECT_EQ(area->caption(), "3 people");
        }
        if (c.names.isEmpty()) {
            EXPECT_EQ(bannerTexts(), QStringList{"No results."});
        }
    }
}

TEST_F(DesktopContactsTest, BreakOverlayOwnEntryAndDetailsKeptAcrossTabs)
{
    openLoaded();
    EXPECT_EQ(row("Łukasz Żak")->content().presence->label, "On a break");
    EXPECT_EQ(row("Łukasz Żak")->content().subtitle, "102, Sales");
    // Being available is the normal state and gets no label.
    EXPECT_FALSE(row("Anna Kowalczyk")->content().presence);
    EXPECT_EQ(row("Anna Kowalczyk")->content().suffix, "(you)");
    EXPECT_EQ(row("Celina Wójcik")->content().presence->label, "On a call");
    EXPECT_TRUE(names().size() == 3 && texts().contains("Choose a contact"));

    // The own entry: no buttons.
    tapRow("Anna Kowalczyk");
    ASSERT_TRUE(waitUntil([&] { return area->detail() != nullptr; }));
    EXPECT_FALSE(area->detail()->callButton());
    EXPECT_FALSE(area->detail()->secondButton());

    tapRow("Łukasz Żak");
    // A detail is already open for the previous colleague, so waiting for any detail would pass
    // too early. The text has to be that of the new one.
    ASSERT_TRUE(waitUntil([&] {
        return area->detail() && area->detail()->subtitle() == "On a break, Sales, number 102";
    }));
    EXPECT_TRUE(area->detail()->callButton()->isEnabled());
    EXPECT_FALSE(area->detail()->secondButton()) << "no Message without chat";
    area->setTab(DesktopContactsArea::Tab::clients);
    ASSERT_TRUE(waitUntil([&] { return area->rows().size() == 2; }));
    // Switching the tab changes only the list; the colleague stays open beside the clients.
    EXPECT_EQ(area->detail()->subtitle(), "On a break, Sales, number 102");
    shoot("contacts_colleague_en");

    // A call places the colleague's number with the name; not while the phone cannot dial.
    tap(area->detail()->callButton());
    ASSERT_EQ(calls->calls.size(), 1);
    EXPECT_EQ(calls->calls.first(), (std::pair<QString, QString>{"102", "Łukasz Żak"}));
    setCanDial(false);
    // Selecting by id works although the list now shows clients. The button stays in place but
    // disabled while dialling is not possible.
    area->select(QStringLiteral("s3"));
    ASSERT_TRUE(
        waitUntil([&] { return area->detail() && !area->detail()->callButton()->isEnabled(); }));

    // A client whose organisation is its formatted number names it once.
    tapRow("Front desk");
    ASSERT_TRUE(waitUntil(
        [&] { return area->detail() && area->detail()->subtitle() == "+48 22 100 10 30"; }));
    tapRow("Grzegorz Nowicki");
    ASSERT_TRUE(waitUntil([&] {
        return area->detail() && area->detail()->subtitle().startsWith("Nowicki i Syn, ");
    }));
    // A client has no conversation to open, so the second place offers copying the number.
    EXPECT_EQ(area->detail()->secondButton()->text(), "Copy number");
    shoot("contacts_client_en");
}

TEST_F(DesktopContactsTest, RecentCallDaysAndLengths)
{
    const AppLocalizations &l10n = lookupAppLocalizations(u"en");
    const QDateTime now(QDate(2026, 3, 10), QTime(9, 0));
    // Calendar days decide, not elapsed hours. With now at 9:00 on 10 March, 23:59 the evening
    // before is 9 hours ago and yet yesterday, and 00:01 on 9 March is still yesterday after
    // almost 33 hours. A start later than now, even on the next day, counts as today.
    const struct
    {
        QDateTime start;
        const char *day;
    } days[] = {
        {QDateTime(QDate(2026, 3, 10), QTime(0, 5)), "Today"},
        {QDateTime(QDate(2026, 3, 10), QTime(23, 0)), "Today"},
        {QDateTime(QDate(2026, 3, 11), QTime(1, 0)), "Today"},
        {QDateTime(QDate(2026, 3, 9), QTime(23, 59)), "Yesterday"},
        {QDateTime(QDate(2026, 3, 9), QTime(0, 1)), "Yesterday"},
        {QDateTime(QDate(2026, 3, 8), QTime(23, 59)), "Mar 8"},
    };
    for (const auto &c : days)
        EXPECT_EQ(contactCallDay(l10n, c.start, now), c.day) << c.start.toString().toStdString();
    // Polish says the short today here, unlike the history's day headings.
    const AppLocalizations &pl = lookupAppLocalizations(u"pl");
    EXPECT_EQ(contactCallDay(pl, now, now), "Dziś");
    EXPECT_EQ(contactCallDay(pl, now.addDays(-1), now), "Wczoraj");

    // Across the spring clock change the day before is still yesterday.
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "Europe/Warsaw");
    tzset();
    // In Warsaw 29 March 2026 has only 23 hours. From 23:30 to 23:10 the next day just 22 hours
    // and 40 minutes pass, so counting hours would give a wrong day.
    EXPECT_EQ(contactCallDay(l10n, QDateTime(QDate(2026, 3, 28), QTime(23, 30)),
                             QDateTime(QDate(2026, 3, 29), QTime(23, 10))),
              "Yesterday");
    EXPECT_EQ(contactCallDay(l10n, QDateTime(QDate(2026, 3, 29), QTime(0, 30)),
                             QDateTime(QDate(2026, 3, 29), QTime(23, 50))),
              "Today");
    // A null value means the variable was not set at all, which differs from set but empty, so it
    // is removed again.
    if (zone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
    tzset();

    // The first two entries are the same number written differently, with and without plus and
    // separators, and both must match. The third belongs to someone else and must drop out, which
    // leaves two facts.
    const QList<HistoryCall> calls{
        callWith("+48 22 100-10-20", QDateTime(QDate(2026, 3, 10), QTime(8, 15)), true, 125),
        callWith("48221001020", QDateTime(QDate(2026, 3, 9), QTime(17, 5)), false, 0),
        callWith("102", QDateTime(QDate(2026, 3, 9), QTime(17, 5)), true, 30),
    };
    const QList<ContactFact> facts = contactRecentCalls(l10n, calls, "+48221001020", now);
    ASSERT_EQ(facts.size(), 2);
    // 125 seconds become 2 min 5 s. The unanswered call below has no length, so its value is the
    // time alone.
    EXPECT_EQ(facts.at(0).value, "08:15, 2 min 5 s");
    EXPECT_EQ(facts.at(0).label, "Today, incoming");
    EXPECT_EQ(facts.at(1).value, "17:05");
    EXPECT_TRUE(facts.at(1).label.startsWith("Yesterday, "));
    QList<HistoryCall> many;
    for (int i = 0; i < 7; ++i)
        many << callWith("102", now.addSecs(-60 * i), true, 10);
    // Of seven matching calls only five are listed.
    EXPECT_EQ(contactRecentCalls(l10n, many, "102", now).size(), 5);
}

TEST_F(DesktopContactsTest, FailuresByKindAndARetryPerTab)
{
    // The two tabs fail in different ways: the team's connection is dropped, while the clients get
    // an answer with status 500. Each kind has its own message.
    directory->teamFault = HttpResponse::ofMode(HttpResponse::Mode::close);
    directory->contactsFault = HttpResponse::error(500, "BOOM", "No.");
    app->signIn();
    // The shared openLoaded cannot serve here, since it waits for rows that a failing load never
    // brings.
    area = open<DesktopContactsArea>(wide, "en", [this](QWidget *parent) {
        return new DesktopContactsArea(*app->container, nullptr, parent);
    });
    const auto failure = [&] {
        const auto views = visible<FailureView>();
        return views.isEmpty() ? QString() : views.first()->notice()->accessibleName();
    };
    ASSERT_TRUE(waitUntil([&] { return !failure().isEmpty(); }));
    EXPECT_TRUE(failure().contains("No connection to the PBX.")) << failure().toStdString();
    area->setTab(DesktopContactsArea::Tab::clients);
    ASSERT_TRUE(waitUntil([&] { return failure().contains("Could not read the list."); }))
        << failure().toStdString();
    // Only the clients' fault is lifted. The team's stays, so returning to that tab must still
    // show its failure after the other one has recovered.
    directory->contactsFault.reset();
    tap(visible<FailureView>().first()->retryButton());
    ASSERT_TRUE(waitUntil([&] { return area->rows().size() == 2; }));
    area->setTab(DesktopContactsArea::Tab::team);
    settle();
    EXPECT_TRUE(failure().contains("No connection to the PBX."));
}

TEST_F(DesktopContactsTest, WithoutVersionedPresenceTheTeamReloadsEveryFiveSeconds)
{
    directory->presenceFault = HttpResponse::error(500, "BOOM", "No.");
    openLoaded();
    // Loads made while opening are counted first, so the loop checks only the reloads that the
    // clock causes.
    const qsizetype loads = teamLoads();
    for (int tick = 1; tick <= 2; ++tick) {
        // Each step of five seconds must bring exactly one more request, and the wait lets it
        // arrive before the clock moves again.
        app->clock->advance(5s);
        ASSERT_TRUE(waitUntil([&] { return teamLoads() == loads + tick; })) << tick;
    }
    delete area;
    area = nullptr;
    // Ten seconds would be due two more reloads if the timer outlived the view. The real wait
    // after it gives such a request time to reach the server.
    app->clock->advance(10s);
    QTest::qWait(100);
    EXPECT_EQ(teamLoads(), loads + 2);
}

TEST_F(DesktopContactsTest, MessageOpensTheConversationOnlyWhileTheViewIsShown)
{
    UsableChat chat(*app);
    // Only this colleague is known to the chat, under the same number as in the directory, so "s2"
    // gets a Message button and "s3" does not.
    chat.chat.addPerson("Łukasz Żak", "102");
    Router *router = app->container->read(appRouterProvider)->router();
    openLoaded();
    router->start();
    ASSERT_TRUE(chat.ready());
    area->select(QStringLiteral("s2"));
    ASSERT_TRUE(waitUntil([&] { return area->detail() && area->detail()->secondButton(); }));
    EXPECT_EQ(area->detail()->secondButton()->text(), "Message");
    area->select(QStringLiteral("s3"));
    ASSERT_TRUE(waitUntil([&] { return area->detail() && !area->detail()->secondButton(); }));

    // Message opens (here: creates) the direct conversation and goes to it.
    area->select(QStringLiteral("s2"));
    ASSERT_TRUE(waitUntil([&] { return area->detail() && area->detail()->secondButton(); }));
    area->detail()->secondButton()->click();
    ASSERT_TRUE(waitUntil([&] { return router->location().startsWith("/chat/c/"); }))
        << router->location().toStdString();
    // The id of the new conversation is kept, so that the late answer further down names a
    // conversation that exists.
    const QString opened = router->location().mid(QStringLiteral("/chat/c/").size());

    // Answered after the view closed: nowhere to go.
    router->go(QStringLiteral("/history"));
    ASSERT_TRUE(waitUntil([&] { return router->location() == "/history"; }));
    // The server keeps back the answer to the next request for a conversation, which leaves time
    // to close the view in between.
    chat.chat.failWith("POST", "/v1/mobile/chat/conversations",
                       HttpResponse::ofMode(HttpResponse::Mode::hold), 1);
    area->detail()->secondButton()->click();
    // The request has to be at the server before the view is deleted, or there would be nothing
    // held to release.
    QTest::qWait(100);
    delete area;
    area = nullptr;
    // The count of one proves that a request was really waiting; without it, the unchanged
    // location would show nothing.
    ASSERT_EQ(app->pbx.server().releaseHeld(HttpResponse::json(chat.chat.conversationJson(opened))),
              1);
    // Leaves the late answer time to act before the location is compared.
    QTest::qWait(300);
    EXPECT_EQ(router->location(), "/history");
}
