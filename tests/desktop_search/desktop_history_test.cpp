// The desktop's own history: its pages, reloads and failures against the fake PBX's request
// log, the table's filter, search, days and rows, and its wording.
#include "desktop_search_fixture.h"

#include "app/desktop_shell/desktop_calls_area.h"
#include "app/screens/history/desktop_call_detail_page.h"
#include "app/screens/history/desktop_history_row.h"
#include "app/screens/history/desktop_history_view.h"
#include "design/desktop_search_field.h"
#include "design/notice.h"
#include "design/pbx_button.h"
#include "design/pbx_lazy_list.h"
#include "design/pbx_segmented.h"
#include "design/pbx_spinner.h"
#include "design/pbx_text.h"
#include "features/contacts/client_contact.h"
#include "features/contacts/directory_lists.h"
#include "features/history/call_party.h"
#include "features/history/desktop_call_wording.h"
#include "features/history/desktop_history_controller.h"
#include "features/phone/phone_number_format.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonObject>
#include <QLineEdit>
#include <QUrlQuery>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

// Checks the desktop call history on two levels: plain functions that word a call or resolve its
// party, and the real view over providers that talk to a fake PBX. In the view tests, calls are
// put into the fake history, the view or whole app is opened, and the test waits for the
// controller's state before it reads the table, the texts above it or the request log. Time is a
// clock the test advances, so reloads happen on demand. Fake data goes in before opening, and the
// view pointer is good only while its window lives. The helper here builds bare calls for the
// tests without a view.
HistoryCall call(CallFlow flow, bool answered, const QString &number, qint64 seconds = 30)
{
    HistoryCall c;
    c.flow = flow;
    c.answered = answered;
    c.counterparty = number;
    c.billableSeconds = seconds;
    return c;
}

} // namespace

TEST(DesktopCallWording, KindsLengthsAndInternalCalls)
{
    const AppLocalizations &en = lookupAppLocalizations(u"en");
    const AppLocalizations &pl = lookupAppLocalizations(u"pl");
    // Each row gives the wording in both languages next to the internal flag, since the two can
    // differ: the unanswered call to 102 is internal, yet its text says "no answer" and leaves the
    // internal part out. An empty number is internal only when the flow itself says so.
    struct Case
    {
        HistoryCall call;
        const char *en;
        const char *pl;
        bool internal;
    } cases[] = {
        {call(CallFlow::incoming, false, "+48600100200"), "Missed", "Nieodebrane", false},
        {call(CallFlow::internal, false, "102"), "Outgoing, no answer",
         "Wychodzące, bez odpowiedzi", true},
        {call(CallFlow::incoming, true, "+48600100200"), "Incoming", "Przychodzące", false},
        {call(CallFlow::outgoing, true, "+48600100200"), "Outgoing", "Wychodzące", false},
        // Six digits count as an extension, seven do not.
        {call(CallFlow::incoming, true, "600 100"), "Incoming, internal",
         "Przychodzące, wewnętrzne", true},
        {call(CallFlow::outgoing, true, "600 1001"), "Outgoing", "Wychodzące", false},
        {call(CallFlow::internal, true, ""), "Outgoing, internal", "Wychodzące, wewnętrzne", true},
        {call(CallFlow::outgoing, true, ""), "Outgoing", "Wychodzące", false},
    };
    for (const Case &c : cases) {
        // The expected texts hold Polish letters as UTF-8 bytes, so they are decoded before
        // comparing. The English wording labels a failure in either language.
        EXPECT_EQ(desktopCallKind(en, c.call), QString::fromUtf8(c.en)) << c.en;
        EXPECT_EQ(desktopCallKind(pl, c.call), QString::fromUtf8(c.pl)) << c.en;
        EXPECT_EQ(isInternalCall(c.call), c.internal) << c.en;
    }
    // Minutes are not rolled into hours: 3725 seconds is 62 full minutes (3720) and 5 seconds, so
    // 62:05. Seconds are padded to two digits, as in 2:05, and a negative length is shown as 0:00.
    EXPECT_EQ(callLength(call(CallFlow::outgoing, true, "1", 0)), QStringLiteral("0:00"));
    EXPECT_EQ(callLength(call(CallFlow::outgoing, true, "1", 125)), QStringLiteral("2:05"));
    EXPECT_EQ(callLength(call(CallFlow::outgoing, true, "1", 3725)), QStringLiteral("62:05"));
    EXPECT_EQ(callLength(call(CallFlow::outgoing, true, "1", -5)), QStringLiteral("0:00"));
}

TEST(DesktopCallWording, DayHeadings)
{
    const AppLocalizations &en = lookupAppLocalizations(u"en");
    const AppLocalizations &pl = lookupAppLocalizations(u"pl");
    // The current moment is passed in, so the headings do not depend on the day the test runs.
    // Today and yesterday get a word, older days their weekday, and 30 December 2025 also carries
    // its year because it lies outside the current one.
    const QDateTime now(QDate(2026, 3, 14), QTime(12, 0));
    EXPECT_EQ(desktopCallDay(en, now.addSecs(-3600), now), QStringLiteral("Today, 14 March"));
    EXPECT_EQ(desktopCallDay(pl, now.addSecs(-3600), now), QStringLiteral("Dzisiaj, 14 marca"));
    EXPECT_EQ(desktopCallDay(en, now.addDays(-1), now), QStringLiteral("Yesterday, 13 March"));
    EXPECT_EQ(desktopCallDay(en, now.addDays(-2), now), QStringLiteral("Thursday, 12 March"));
    EXPECT_EQ(desktopCallDay(pl, now.addDays(-2), now), QStringLiteral("Czwartek, 12 marca"));
    EXPECT_EQ(desktopCallDay(en, QDateTime(QDate(2025, 12, 30), QTime(9, 0)), now),
              QStringLiteral("Tuesday, 30 December 2025"));
}

class DesktopHistoryTest : public DesktopSearchTest
{
protected:
    // Owned by the window, not by this pointer. After window.reset() it dangles until openView()
    // or shown() sets it again, and state(), leading() and the other helpers that go through it
    // must not be called in between.
    DesktopHistoryView *view = nullptr;

    void SetUp() override
    {
        DesktopSearchTest::SetUp();
        makeApp();
        setPhone(PhoneStatus::ready);
        app->clock->setNow(QDateTime(QDate(2026, 3, 14), QTime(12, 0)));
    }

    // Calls from the clock's day backwards, four a day: every third is missed.
    void addCalls(int count)
    {
        for (int i = 0; i < count; ++i) {
            // Call i lies 6i + 1 hours back from noon: the first two fall at 11:00 and 05:00
            // today, the third at 23:00 the day before. The list is therefore newest first.
            const QDateTime at = app->clock->now().toLocalTime().addSecs(-3600 * (6 * i + 1));
            history->calls.append(FakePbxHistory::call(
                QStringLiteral("c%1").arg(i), i % 3 == 0 ? "inbound" : "outbound",
                QStringLiteral("+48 601 2%1").arg(i, 5, 10, QChar('0')), at,
                i % 3 == 0 ? "no_answer" : "answered", 65));
        }
    }

    // The view alone in a window, with the filter kept by the test.
    DesktopHistoryView *openView(bool missedOnly = false, const char *language = "en")
    {
        // The language is chosen both in the provider and in the window's scope below, because
        // this window has no application root around the view to carry the choice over.
        runSync(container().read(localeControllerProvider)->select(QString::fromLatin1(language)));
        window = std::make_unique<QWidget>();
        window->resize(1000, 700);
        setPbxTheme(window.get(), PbxTheme::light());
        setLocalizationScope(window.get(), lookupAppLocalizations(QString::fromLatin1(language)));
        view = new DesktopHistoryView(container(), missedOnly, {}, {}, window.get());
        view->setGeometry(0, 0, 1000, 700);
        window->show();
        // Only pending events are run here; the first page may still be on its way. Callers wait
        // with loaded() or a condition of their own before they look at the calls.
        settle();
        return view;
    }
    const DesktopHistoryState &state() { return view->controller()->state(); }
    // The page numbers asked for since the request with this index, sorted.
    QStringList pagesSince(qsizetype first)
    {
        QStringList pages;
        // The log covers the whole test, so callers note requests() before an action and pass that
        // index here to see just what the action caused.
        const auto requests = app->pbx.server().requestsTo(QStringLiteral("/api/v1/mobile/calls"));
        for (qsizetype i = first; i < requests.size(); ++i) {
            const QUrlQuery query(requests[i].query);
            EXPECT_EQ(query.queryItemValue(QStringLiteral("pageSize")), QStringLiteral("25"));
            pages.append(query.queryItemValue(QStringLiteral("page")));
        }
        // Pages of one reload are asked for together, so their order in the log is not something
        // to compare. The sort is by text, which suits the single-digit pages used here.
        pages.sort();
        return pages;
    }
    qsizetype requests()
    {
        return app->pbx.server().requestsTo(QStringLiteral("/api/v1/mobile/calls")).size();
    }
    // Waits for exactly this many calls in the controller's state, before any filter or search
    // narrows the table. The calls are unset until a first answer arrives, hence the check ahead
    // of size(). When the count does not change, as on a repeated reload, this is true at once and
    // proves nothing.
    bool loaded(int count)
    {
        return waitUntil([&] { return state().calls && state().calls->size() == count; });
    }
    // The texts shown above the rows: notices, banner, empty state.
    QStringList leadingTexts()
    {
        QStringList texts;
        if (!view->leading())
            return texts;
        // Notices are collected first, so a notice, if there is one, is the first entry. Texts
        // placed directly inside a notice are skipped below, which keeps its wording from being
        // listed again as a plain text.
        for (Notice *n : view->leading()->findChildren<Notice *>())
            texts << n->text();
        for (PbxText *t : view->leading()->findChildren<PbxText *>()) {
            if (!t->text().isEmpty() && !qobject_cast<Notice *>(t->parentWidget()))
                texts << t->text();
        }
        texts.removeDuplicates();
        return texts;
    }
    bool spinning() { return view->leading() && view->leading()->findChild<PbxSpinner *>(); }
    QStringList dayHeadings()
    {
        QStringList days;
        for (const DesktopHistoryLine &line : view->table().lines) {
            if (line.isDay())
                days << line.day;
        }
        return days;
    }
    // Replaces whatever the field holds. An empty text just leaves it cleared, which brings back
    // the unfiltered table.
    void search(const QString &text)
    {
        // As typed: insert() reports the edit, and takes the Polish letters QTest cannot type.
        QLineEdit *edit = view->searchField()->edit();
        edit->selectAll();
        edit->del();
        edit->insert(text);
        settle();
    }
};

TEST_F(DesktopHistoryTest, SpinnerUntilTheFirstAnswerAndNoShowMoreForOnePage)
{
    addCalls(25);
    // Holding the request keeps the view in the state before its first answer for as long as the
    // test needs to look at it.
    history->callsFault = HttpResponse::ofMode(HttpResponse::Mode::hold);
    openView();
    ASSERT_TRUE(waitUntil([&] { return requests() == 1; }));
    EXPECT_TRUE(spinning());
    // The fault is lifted before the release so that later requests are answered normally. The
    // held one gets the page built here, whose total equals one full page of 25, so there is
    // nothing more to offer.
    history->callsFault.reset();
    const QJsonObject page{{"items", history->calls}, {"total", 25}};
    app->pbx.server().releaseHeld(HttpResponse::json(page));
    ASSERT_TRUE(loaded(25));
    settle();
    EXPECT_FALSE(spinning());
    EXPECT_FALSE(view->offersMore());
    EXPECT_EQ(state().total, 25);
    // Calls 0, 3, 6 and so on up to 24 are missed, which makes 9 of 25.
    EXPECT_EQ(state().missed(), 9);
}

TEST_F(DesktopHistoryTest, ShowMoreLoadsEveryPageTogetherAndTicksRepeatTheCount)
{
    addCalls(60);
    openView();
    ASSERT_TRUE(loaded(25));
    EXPECT_TRUE(view->offersMore());
    qsizetype before = requests();
    // Going from one page to two asks for page 1 again along with page 2, so the list comes from
    // one round of requests instead of being pieced together from answers of different ages.
    view->controller()->showMore();
    ASSERT_TRUE(loaded(50));
    EXPECT_EQ(pagesSince(before), (QStringList{"1", "2"}));
    EXPECT_EQ(state().pages, 2);

    // Each tick reloads every page held.
    before = requests();
    app->clock->advance(15s);
    // The reload brings the same 50 calls, so the count of calls cannot show that it happened; the
    // number of requests can.
    ASSERT_TRUE(waitUntil([&] { return requests() == before + 2; }));
    EXPECT_EQ(pagesSince(before), (QStringList{"1", "2"}));

    before = requests();
    view->controller()->showMore();
    // The 60 calls fill pages of 25, 25 and 10, so the third page completes the list and the offer
    // of more goes away.
    ASSERT_TRUE(loaded(60));
    EXPECT_EQ(pagesSince(before), (QStringList{"1", "2", "3"}));
    settle();
    EXPECT_FALSE(view->offersMore());
}

TEST_F(DesktopHistoryTest, AFailedReloadKeepsTheCallsUnderTheNotice)
{
    struct Case
    {
        const char *name;
        HttpResponse fault;
        QString text;
    } cases[] = {
        {"no answer", HttpResponse::ofMode(HttpResponse::Mode::close),
         "No connection to the PBX. The history refreshes by itself when the connection is back."},
        {"server error", HttpResponse::error(500, "INTERNAL", "boom"),
         "Could not read the call history."},
    };
    addCalls(10);
    openView();
    ASSERT_TRUE(loaded(10));
    for (const Case &c : cases) {
        // Each case starts from a healthy list and ends by restoring one. Without the recovery at
        // the end of the loop, the second case would find the failed flag still set and pass its
        // wait before its own fault had been met.
        history->callsFault = c.fault;
        app->clock->advance(15s);
        ASSERT_TRUE(waitUntil([&] { return state().failed; })) << c.name;
        settle();
        // A closed connection counts as offline, while an error answer means the PBX was reached.
        // The notice differs accordingly, and only the offline one promises a refresh by itself.
        EXPECT_EQ(state().offline, c.fault.mode == HttpResponse::Mode::close) << c.name;
        // Both the state and the table are checked: a failure must neither drop the calls already
        // held nor hide their rows.
        EXPECT_EQ(state().calls->size(), 10) << c.name;
        EXPECT_EQ(view->table().calls.size(), 10) << c.name;
        EXPECT_EQ(leadingTexts().value(0), c.text) << c.name;
        history->callsFault.reset();
        app->clock->advance(15s);
        ASSERT_TRUE(waitUntil([&] { return !state().failed; })) << c.name;
        settle();
        // After a good reload nothing is left above the rows, not even an empty container.
        EXPECT_EQ(view->leading(), nullptr) << c.name;
    }
}

TEST_F(DesktopHistoryTest, AFailureBeforeAnythingLoadedShowsOnlyTheNoticeAndTryAgain)
{
    addCalls(5);
    history->callsFault = HttpResponse::error(500, "INTERNAL", "boom");
    openView();
    ASSERT_TRUE(waitUntil([&] { return state().failed; }));
    settle();
    EXPECT_FALSE(spinning());
    // The whole list is compared, so an empty-state text next to the notice would fail here: with
    // nothing loaded, the view must not claim that there are no calls.
    EXPECT_EQ(leadingTexts(), QStringList{"Could not read the call history."});
    EXPECT_TRUE(view->table().lines.isEmpty());
    history->callsFault.reset();
    PbxButton *again = view->leading()->findChild<PbxButton *>();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->text(), QStringLiteral("Try again"));
    // The clock stands still from here on, so the five calls come from the button's reload and not
    // from a tick.
    again->click();
    ASSERT_TRUE(loaded(5));
}

TEST_F(DesktopHistoryTest, AFailedShowMoreKeepsThePageCount)
{
    addCalls(60);
    openView();
    ASSERT_TRUE(loaded(25));
    history->callsFault = HttpResponse::error(503, "BUSY", "later");
    view->controller()->showMore();
    ASSERT_TRUE(waitUntil([&] { return state().failed; }));
    // The page count grows only once the larger reload succeeds. The offer of more stays, so the
    // user can ask again.
    EXPECT_EQ(state().pages, 1);
    EXPECT_EQ(state().calls->size(), 25);
    settle();
    EXPECT_TRUE(view->offersMore());
    history->callsFault.reset();
    const qsizetype before = requests();
    app->clock->advance(15s);
    ASSERT_TRUE(waitUntil([&] { return !state().failed; }));
    // The next tick asks for page 1 alone. Had the failed attempt raised the count, page 2 would
    // be in the log as well.
    EXPECT_EQ(pagesSince(before), QStringList{"1"});
}

TEST_F(DesktopHistoryTest, SourceUnavailableIsABannerNotAnError)
{
    addCalls(3);
    // The PBX still answers with its calls and merely flags the source as unavailable, so the rows
    // stay and the state is not marked as failed.
    history->sourceAvailable = false;
    openView();
    ASSERT_TRUE(loaded(3));
    settle();
    EXPECT_FALSE(state().failed);
    EXPECT_TRUE(
        leadingTexts().contains(QStringLiteral("The call history is temporarily unavailable.")));
    EXPECT_EQ(view->table().calls.size(), 3);
}

TEST_F(DesktopHistoryTest, EmptyStatesFollowTheFilterAndTheSearch)
{
    // The 25 answered calls fill the first page and the 10 missed ones come after it, so the
    // missed filter has nothing to show although the PBX holds matches further on.
    for (int i = 0; i < 25; ++i)
        history->calls.append(FakePbxHistory::call(QStringLiteral("a%1").arg(i), "outbound",
                                                   "+48 600 100 200", app->clock->now()));
    for (int i = 0; i < 10; ++i)
        history->calls.append(FakePbxHistory::call(QStringLiteral("m%1").arg(i), "inbound",
                                                   "+48 600 100 200", app->clock->now(),
                                                   "no_answer"));
    openView(true);
    // This counts the calls held, not the rows: the table is empty under the filter even though 25
    // calls are loaded.
    ASSERT_TRUE(loaded(25));
    settle();
    // None of the 25 loaded calls is missed, though the PBX holds more pages.
    EXPECT_EQ(leadingTexts(),
              (QStringList{"You have no missed calls.", "Calls nobody answered will show here."}));
    // More pages exist (35 calls in all), but the offer is withheld while the filtered table is
    // empty.
    EXPECT_FALSE(view->offersMore());

    view->setMissedOnly(false);
    search(QStringLiteral("nobody"));
    EXPECT_EQ(leadingTexts(), QStringList{"Nothing found. Try another name or number."});
}

TEST_F(DesktopHistoryTest, SearchFoldsBothSidesAndMatchesDigits)
{
    // The same city is spelt plainly in one list and with Polish letters in the other. Either
    // spelling typed must find both, which takes folding of the query as well as of the names.
    directory->team = {
        FakePbxDirectory::member("s-1", "Jan Kowalski", "+48 22 100 10 01", "available"),
        FakePbxDirectory::member("s-2", "Lodz Office", "+48 42 555", "available")};
    directory->contacts = {FakePbxDirectory::client("k-1", "Łódź Klient", "+48 601 200 300")};
    const QDateTime now = app->clock->now();
    history->calls = {FakePbxHistory::call("1", "inbound", "+48 22 100 10 01", now),
                      FakePbxHistory::call("2", "outbound", "+48 42 555", now),
                      FakePbxHistory::call("3", "inbound", "+48 601 200 300", now),
                      FakePbxHistory::call("4", "inbound", "+48 700 000 000", now)};
    openView();
    ASSERT_TRUE(loaded(4));
    // The calls carry only numbers; the names searched for come from the team and client lists,
    // which load separately. Searching before both are in would miss matches by name.
    ASSERT_TRUE(waitUntil([&] {
        return container().read(teamProvider).hasValue() &&
               container().read(clientContactsProvider)->state().hasValue();
    }));
    settle();
    struct Case
    {
        const char *query;
        QStringList ids;
    } cases[] = {
        {"kowal", {"1"}},     {"KOWAL", {"1"}}, {"łódź", {"2", "3"}},
        {"lodz", {"2", "3"}}, {"601 2", {"3"}}, {"", {"1", "2", "3", "4"}},
    };
    for (const Case &c : cases) {
        search(QString::fromUtf8(c.query));
        QStringList ids;
        for (const HistoryCall &kept : view->table().calls)
            ids << kept.id;
        EXPECT_EQ(ids, c.ids) << c.query;
    }
}

TEST_F(DesktopHistoryTest, DaysRowsAndTheCallBackButton)
{
    const QDateTime now = app->clock->now().toLocalTime();
    directory->team = {FakePbxDirectory::member("s-1", "Ola Nowak", "102", "available")};
    // The first two calls share a day, so four calls give three headings. Going 400 days back from
    // 14 March 2026 reaches 7 February 2025, which again shows its year.
    history->calls = {
        FakePbxHistory::call("1", "inbound", "102", now.addSecs(-600), "answered", 3725),
        FakePbxHistory::call("2", "outbound", "", now.addSecs(-900)),
        FakePbxHistory::call("3", "inbound", "+48 600 100 200", now.addDays(-2), "no_answer", 0),
        FakePbxHistory::call("4", "outbound", "+48 600 100 200", now.addDays(-400))};
    openView();
    ASSERT_TRUE(loaded(4));
    ASSERT_TRUE(waitUntil([&] { return container().read(teamProvider).hasValue(); }));
    settle();
    EXPECT_EQ(dayHeadings(),
              (QStringList{"Today, 14 March", "Thursday, 12 March", "Friday, 7 February 2025"}));
    QList<DesktopHistoryRow *> rows = view->list()->findChildren<DesktopHistoryRow *>();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0]->texts(), (QStringList{"Ola Nowak", "102", "Incoming, internal",
                                             rows[0]->texts()[3], "62:05"}));
    EXPECT_EQ(rows[0]->accessibleName(), rows[0]->texts().join(QStringLiteral(", ")));
    EXPECT_EQ(rows[1]->texts().first(), QStringLiteral("Unknown number"));
    EXPECT_EQ(rows[2]->texts()[2], QStringLiteral("Missed"));
    // No number, no button; the button shows on hover only.
    EXPECT_EQ(rows[1]->callBack(), nullptr);
    ASSERT_TRUE(rows[0]->callBack());
    // The tooltip uses the name when the number is known to a list and the general wording when it
    // is not.
    EXPECT_EQ(rows[0]->callBack()->toolTip(), QStringLiteral("Call Ola Nowak"));
    EXPECT_EQ(rows[2]->callBack()->toolTip(), QStringLiteral("Call back"));
    // Visibility is asked relative to the row, so the answer concerns the button's own hiding and
    // not whether the window is on screen.
    EXPECT_FALSE(rows[0]->callBack()->isVisibleTo(rows[0]));
    QTest::mouseMove(rows[0], QPoint(300, 20));
    settle();
    ASSERT_TRUE(waitUntil([&] { return rows[0]->callBack()->isVisibleTo(rows[0]); }));
    EXPECT_TRUE(rows[0]->callBack()->isEnabled());
    rows[0]->callBack()->click();
    // The fixture puts a recorder in place of the phone calls, so the click leaves a number and
    // name pair here and no call is placed.
    ASSERT_EQ(recorded->calls.size(), 1);
    EXPECT_EQ(recorded->calls.first(),
              std::make_pair(QStringLiteral("102"), QStringLiteral("Ola Nowak")));

    // The phone cannot dial: the button still shows on hover, disabled.
    setPhone(PhoneStatus::inCall);
    auto *rebuilt = qobject_cast<DesktopHistoryRow *>(view->list()->itemWidget(1));
    ASSERT_TRUE(rebuilt);
    EXPECT_FALSE(rebuilt->callBack()->isEnabled());
}

TEST_F(DesktopHistoryTest, LeavingStopsTheReloadsAndComingBackStartsAtPageOne)
{
    addCalls(60);
    openView();
    ASSERT_TRUE(loaded(25));
    view->controller()->showMore();
    ASSERT_TRUE(loaded(50));
    // Destroying the window takes the view with it, and the history provider must then go too,
    // since its reloads would otherwise keep running with nobody watching.
    window.reset();
    settle();
    EXPECT_FALSE(container().exists(desktopHistoryProvider));
    const qsizetype before = requests();
    // A minute is long enough for four of the 15-second reloads, so an unchanged request count
    // means they have really stopped.
    app->clock->advance(60s);
    settle();
    EXPECT_EQ(requests(), before);

    openView();
    ASSERT_TRUE(loaded(25));
    // Two pages were held before leaving. A state that had survived would ask for both again, so a
    // lone page 1 shows a fresh start.
    EXPECT_EQ(pagesSince(before), QStringList{"1"});
    EXPECT_EQ(state().pages, 1);
}

TEST_F(DesktopHistoryTest, TheCallsAreaHostsTheTableAndKeepsItsFilter)
{
    addCalls(12);
    // This is the number of the newest call from addCalls(), so that row shows a name while the
    // others show numbers.
    directory->team = {FakePbxDirectory::member("s-1", "Ola Nowak", "+48 601 200000", "available")};
    for (const char *language : {"pl", "en"}) {
        window.reset();
        settle();
        open(QSize(1280, 800), language, QStringLiteral("/history"));
        ASSERT_TRUE(shown<DesktopCallsArea>());
        view = shown<DesktopHistoryView>();
        ASSERT_TRUE(view);
        ASSERT_TRUE(loaded(12));
        // Rows are built as the list needs them, so the picture waits until at least one exists.
        ASSERT_TRUE(waitUntil([&] { return view->list()->builtCount() > 0; }));
        shoot(QStringLiteral("history-1280-") + QString::fromLatin1(language));
    }
    auto *area = shown<DesktopCallsArea>();
    // Taken before the click, to compare with the narrowed table: of twelve calls, numbers 0, 3, 6
    // and 9 are missed.
    const int missedCalls = state().missed();
    ASSERT_GT(missedCalls, 0);
    // "Missed" is reported to the area, which keeps the choice and narrows the table.
    const QRectF missed = view->filter()->segmentBoxes().value(1);
    QTest::mouseClick(view->filter(), Qt::LeftButton, {}, missed.center().toPoint());
    settle();
    EXPECT_TRUE(area->missedOnly());
    EXPECT_EQ(view->filter()->selected(), 1);
    EXPECT_EQ(view->table().calls.size(), missedCalls);
}

// The page stands in the calls area in place of the table and finds its texts through the
// application's scope, so a language chosen while the app runs reaches it.
TEST_F(DesktopHistoryTest, ARowOpensItsCallInTheDetailPageInTheChosenLanguage)
{
    // Together with the extra call below this makes seven, which is the count each pass waits for.
    addCalls(6);
    // The second call's number once more, three days earlier, written without spaces.
    const QJsonObject second = history->calls[1].toObject();
    history->calls.append(
        FakePbxHistory::call(QStringLiteral("c-early"), "outbound",
                             second[QStringLiteral("counterparty")].toString().remove(u' '),
                             app->clock->now().toLocalTime().addDays(-3), "answered", 20));
    struct Case
    {
        const char *opened;
        const char *chosen;
        const char *title;
        const char *sameNumber;
        const char *copied;
    } cases[] = {
        {"en", "en", "Call details", "Calls with this number", "Number copied."},
        {"pl", "pl", "Szczegóły połączenia", "Rozmowy z tym numerem", "Skopiowano numer."},
        {"en", "pl", "Szczegóły połączenia", "Rozmowy z tym numerem", "Skopiowano numer."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.opened) + " then " + c.chosen);
        window.reset();
        settle();
        open(QSize(1280, 800), c.opened, QStringLiteral("/history"));
        // Only the last case switches the language after the app has opened, which tests that a
        // running app passes the new choice on to a page opened later.
        if (qstrcmp(c.opened, c.chosen) != 0) {
            runSync(
                container().read(localeControllerProvider)->select(QString::fromLatin1(c.chosen)));
            settle();
        }
        view = shown<DesktopHistoryView>();
        ASSERT_TRUE(view);
        ASSERT_TRUE(loaded(7));
        int line = -1;
        // Lines mix day headings with calls, so the position of the call has to be searched for.
        // The heading test comes first because the call is read only on lines that are not
        // headings.
        for (int i = 0; i < view->table().lines.size(); ++i) {
            if (!view->table().lines[i].isDay() && view->table().lines[i].call->id == u"c1")
                line = i;
        }
        ASSERT_GE(line, 0);
        // A copy, because the click replaces the table with the detail page and a pointer into the
        // table's lines might not outlive it.
        const HistoryCall opened = *view->table().lines[line].call;
        QWidget *row = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (row = view->list()->itemWidget(line)) != nullptr; }));
        // Away from the call-back button at the row's end.
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(120, row->height() / 2));

        DesktopCallDetailPage *detail = nullptr;
        ASSERT_TRUE(
            waitUntil([&] { return (detail = shown<DesktopCallDetailPage>()) != nullptr; }));
        // The detail page opens inside the calls area without a location of its own, so the router
        // stays where it was.
        EXPECT_EQ(location(), QStringLiteral("/history"));
        EXPECT_EQ(detail->call().id, opened.id);
        QStringList texts;
        for (PbxText *t : detail->findChildren<PbxText *>())
            texts << t->text();
        for (const char *expected : {c.title, c.sameNumber})
            EXPECT_TRUE(texts.contains(QString::fromUtf8(expected))) << expected;
        EXPECT_TRUE(detail->numberLine().startsWith(formatPhoneNumber(opened.counterparty)));
        // The table handed over every call it showed: the earlier one with the number is there.
        ASSERT_EQ(detail->sameNumberRows().size(), 1);

        // Cleared so that the number copied in the previous pass cannot satisfy this one.
        QGuiApplication::clipboard()->clear();
        detail->copyButton()->click();
        // The page copies the number as it shows it.
        EXPECT_EQ(QGuiApplication::clipboard()->text(), formatPhoneNumber(opened.counterparty));
        PbxSnack *snack = PbxOverlayLayer::of(window.get())->snack();
        ASSERT_TRUE(snack);
        EXPECT_EQ(snack->text(), QString::fromUtf8(c.copied));
    }
}

// Compares the prepared index with the plain lookup through both lists and demands the same
// answer, without stating which entry wins. A change in precedence must therefore be made in both
// places.
TEST(CallPartyIndexTest, ResolvesAsTheWalkOverTheListsDoes)
{
    QList<TeamMember> team;
    // The entries are chosen to collide: two members whose numbers have the same digits, a member
    // with no number, and 102 held by both a member and a client. The order within each list
    // matters for such ties.
    for (const auto &[name, number] :
         {std::pair{"Ola", "+48 22 100"}, std::pair{"Ola Bis", "4822100"}, std::pair{"Empty", ""},
          std::pair{"Jan", "102"}}) {
        TeamMember m;
        m.displayName = QString::fromUtf8(name);
        m.primaryNumber = QString::fromUtf8(number);
        team << m;
    }
    QList<ClientContact> clients;
    for (const auto &[name, number] : {std::pair{"Firma", "102"}, std::pair{"Klient", "+48 601"},
                                       std::pair{"Klient Bis", "48601"}}) {
        ClientContact c;
        c.displayName = QString::fromUtf8(name);
        c.phoneNumber = QString::fromUtf8(number);
        clients << c;
    }
    const CallPartyIndex index(clients, team);
    // Covers shared numbers, other punctuation, an empty number, an unknown one and a leading zero
    // that may not be confused with 102 by one lookup alone. Each is tried with and without a name
    // carried by the call itself, giving twelve comparisons.
    for (const char *number : {"4822100", "102", "+48-601", "", "999", "0102"}) {
        for (const bool named : {false, true}) {
            HistoryCall c = call(CallFlow::outgoing, true, QString::fromUtf8(number));
            if (named)
                c.destinationName = QStringLiteral("Named");
            EXPECT_EQ(index.resolve(c), resolveCallParty(c, clients, team)) << number;
        }
    }
}
