/*
 * Drives the call history screen over the fake PBX and checks what its feed holds, which rows it
 * shows and which requests it sends. A test fills the fake's calls, opens the screen, waits until
 * the feed has the expected number of calls and then looks at the widgets. Periodic reloads come
 * from advancing the app's clock by the reload interval, so nothing waits in real time. Faults set
 * on the fake, or the server marked as down, act on the requests that follow.
 */
#include "history_screen_fixture.h"

#include "app/screens/history/history_call_row.h"
#include "app/screens/history/history_screen.h"
#include "design/notice.h"
#include "design/pbx_lazy_list.h"
#include "design/pbx_quiet_filter.h"
#include "design/pbx_text.h"
#include "features/history/history_feed.h"

#include <QAccessible>
#include <QScrollBar>
#include <QTest>
#include <QUrlQuery>
#include <QWheelEvent>

using namespace halvestra;

// Collects the text of PbxText widgets that are visible now; text drawn by another kind of widget
// is not found. The body lives here and not in the fixture's header, so a test program that calls
// it has to link this file.
QStringList CallsScreenTest::visibleTexts() const
{
    QStringList texts;
    for (PbxText *text : visible<PbxText>())
        texts.append(text->text());
    return texts;
}

namespace {

// Local times of the manual clock's day (2 March 2026) and the days before it.
QDateTime at(int daysBack, int hour, int minute = 0)
{
    // Counts back from 2 March: at(1, 7) is 1 March at 07:00 and at(4, 12) is 26 February at noon,
    // as February 2026 has 28 days.
    return QDateTime(QDate(2026, 3, 2).addDays(-daysBack), QTime(hour, minute));
}

// Offers two ways to look at the same history: loaded() asks the feed for its data, rows() and
// rowTitled() ask for the widgets on screen. Data can be there before the names or rows a test
// needs, so some waits combine both.
class HistoryScreenTest : public CallsScreenTest
{
protected:
    HistoryScreen *screen = nullptr;

    HistoryScreen *openHistory(const char *language = "en")
    {
        screen =
            open([this](QWidget *w) { return new HistoryScreen(*app->container, w); }, language);
        return screen;
    }
    bool loaded(int count) const
    {
        // Before the first answer the feed has no list at all, so loaded(0) means an empty answer
        // has arrived and is false while loading.
        const auto &calls = screen->feed()->state().calls;
        return calls && calls->size() == count;
    }
    // Only rows visible at the moment. With a long history that may be fewer than the calls held,
    // so the tests count those with shownCalls().
    QList<HistoryCallRow *> rows() const { return visible<HistoryCallRow>(); }
    // Gives null when no visible row has the title. With equal titles the first one found wins.
    HistoryCallRow *rowTitled(const QString &title) const
    {
        for (HistoryCallRow *row : rows()) {
            if (row->title() == title)
                return row;
        }
        return nullptr;
    }
    // The page numbers of the calls requests from the index on.
    QStringList pagesRequestedFrom(qsizetype first) const
    {
        QStringList pages;
        const auto requests = app->pbx.server().requestsTo(QStringLiteral("/api/v1/mobile/calls"));
        for (qsizetype i = first; i < requests.size(); ++i)
            pages.append(QUrlQuery(requests[i].query).queryItemValue(QStringLiteral("page")));
        // Pages may be requested in either order, so they are sorted before comparing. The sort is
        // by text, which would put "10" before "2"; the tests here stay at two pages.
        pages.sort();
        return pages;
    }
    void addCalls(int count)
    {
        // Ten calls a day, newest first, each a minute or more older than the one before. For i =
        // 12 that is yesterday at 08:00 less 12 minutes, so 07:48, from +48601000012.
        for (int i = 0; i < count; ++i) {
            history->calls.append(
                FakePbxHistory::call(QStringLiteral("c%1").arg(i), "outbound",
                                     QStringLiteral("+4860100%1").arg(i, 4, 10, QChar('0')),
                                     at(i / 10, 8).addSecs(-60 * i)));
        }
    }
};

} // namespace

// Thirty calls make a full page of 25 and a second of 5. Showing more fetches page 1 again
// together with page 2, and the button goes once nothing is left to fetch.
TEST_F(HistoryScreenTest, ShowMoreLoadsBothPagesAgainAndThenDisappears)
{
    addCalls(30);
    openHistory();
    ASSERT_TRUE(waitUntil([&] { return loaded(25); }));
    EXPECT_EQ(screen->shownCalls().size(), 25);
    // The button sits at the end of the list and is waited for only after scrolling there.
    screen->list()->verticalScrollBar()->setValue(screen->list()->verticalScrollBar()->maximum());
    ASSERT_TRUE(waitUntil([&] { return screen->showMoreButton() != nullptr; }));

    const int before = callRequests();
    screen->showMoreButton()->click();
    ASSERT_TRUE(waitUntil([&] { return loaded(30); }));
    EXPECT_EQ(pagesRequestedFrom(before), (QStringList{"1", "2"}));
    EXPECT_EQ(screen->feed()->state().pages, 2);
    EXPECT_EQ(screen->shownCalls().size(), 30);
    // Scrolls to the new end first. Without that, a missing button could just mean that the end of
    // the list is out of view.
    screen->list()->verticalScrollBar()->setValue(screen->list()->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    EXPECT_EQ(screen->showMoreButton(), nullptr);
}

TEST_F(HistoryScreenTest, AFailedShowMoreKeepsOnePageAndTheRows)
{
    addCalls(30);
    openHistory();
    ASSERT_TRUE(waitUntil([&] { return loaded(25); }));
    // Set after the first page has loaded, so only the request for more fails. The page count must
    // stay at 1 and the 25 calls must remain.
    history->callsFault = HttpResponse::error(500, "PBX_FAILURE", "Broken.");
    screen->feed()->showMore();
    ASSERT_TRUE(waitUntil([&] { return screen->feed()->state().failed; }));
    EXPECT_EQ(screen->feed()->state().pages, 1);
    EXPECT_EQ(screen->shownCalls().size(), 25);
    EXPECT_TRUE(visibleTexts().contains("Could not read the call history."));

    // Without an answer at all the notice says so; the next tick with an answer clears it.
    app->pbx.down = true;
    // The feed has already failed at this point, so the wait below is for offline, which tells a
    // missing answer from an error answer.
    app->clock->advance(HistoryScreen::reloadInterval);
    ASSERT_TRUE(waitUntil([&] { return screen->feed()->state().offline; }));
    EXPECT_TRUE(visibleTexts().contains(
        "No connection to the PBX. The history refreshes by itself when the connection is back."));
    // Both obstacles have to go: with the server back but the fault still set, the retry would get
    // the 500 again.
    app->pbx.down = false;
    history->callsFault.reset();
    buttonNamed("Try again")->click();
    ASSERT_TRUE(waitUntil([&] { return !screen->feed()->state().failed; }));
    EXPECT_FALSE(visibleTexts().contains("Could not read the call history."));
}

TEST_F(HistoryScreenTest, MissedFilterShowsItsEmptyStateAndStaysVisible)
{
    // One outgoing and one answered incoming call, so nothing counts as missed and the filter
    // leaves no row although the history is not empty.
    history->calls = {FakePbxHistory::call("a", "outbound", "204", at(0, 8)),
                      FakePbxHistory::call("b", "inbound", "205", at(0, 7), "answered")};
    openHistory();
    ASSERT_TRUE(waitUntil([&] { return loaded(2); }));
    ASSERT_NE(screen->filter(), nullptr);
    screen->setMissedOnly(true);
    EXPECT_TRUE(visibleTexts().contains("You have no missed calls."));
    EXPECT_TRUE(visibleTexts().contains("Calls nobody answered will show here."));
    EXPECT_NE(screen->filter(), nullptr);
    EXPECT_TRUE(rows().isEmpty());

    // With no call at all the filter still shows while it is on.
    history->calls = {};
    // The reload brings an empty list while the filter is on. The filter has to stay then, or the
    // user could not switch it off.
    app->clock->advance(HistoryScreen::reloadInterval);
    ASSERT_TRUE(waitUntil([&] { return loaded(0); }));
    EXPECT_NE(screen->filter(), nullptr);
    // With the filter off and no calls, the filter itself disappears and the general empty state
    // takes over, with its two buttons.
    screen->setMissedOnly(false);
    EXPECT_EQ(screen->filter(), nullptr);
    EXPECT_TRUE(visibleTexts().contains("No calls yet"));
    EXPECT_TRUE(visibleTexts().contains(
        "Incoming, outgoing and missed calls of number +48 22 100 10 01 will show here."));
    EXPECT_NE(buttonNamed("Open the keypad"), nullptr);
    EXPECT_NE(buttonNamed("Call someone on your team"), nullptr);
}

TEST_F(HistoryScreenTest, MissedCallsAreCountedAndFiltered)
{
    // Missed means incoming and not taken: "no_answer" and "failed" both count, the outgoing
    // "busy" call does not. Three calls therefore leave two rows, and the chip says 2.
    history->calls = {FakePbxHistory::call("a", "inbound", "204", at(0, 8), "no_answer", 0),
                      FakePbxHistory::call("b", "outbound", "205", at(0, 7), "busy", 0),
                      FakePbxHistory::call("c", "inbound", "206", at(1, 7), "failed", 0)};
    openHistory();
    ASSERT_TRUE(waitUntil([&] { return loaded(3); }));
    screen->setMissedOnly(true);
    EXPECT_EQ(screen->shownCalls().size(), 2);
    QStringList summaries;
    for (HistoryCallRow *row : rows())
        summaries.append(row->summary());
    EXPECT_EQ(summaries, (QStringList{"Missed", "Missed"}));
    QStringList chips;
    // The count is part of the chip's accessible name, so the names of all widgets inside the
    // filter are gathered and searched.
    for (QWidget *node : screen->filter()->findChildren<QWidget *>())
        chips.append(node->accessibleName());
    EXPECT_TRUE(chips.contains("Missed, 2 missed")) << chips.join(" | ").toStdString();
}

TEST_F(HistoryScreenTest, ColleaguesNamedWithTheirExtensionOnlyWhenItIsShort)
{
    // The two colleagues differ in their number: 204 is short and shows as an extension, while the
    // full number of Ewa Lis does not. Her call comes in as 48601000111, so the match has to look
    // past the plus sign and the spaces.
    directory->team = {FakePbxDirectory::member("s-2", "Jan Kowalski", "204", "available"),
                       FakePbxDirectory::member("s-3", "Ewa Lis", "+48 601 000 111", "available")};
    directory->contacts = {FakePbxDirectory::client("k-1", "Acme", "0601000222")};
    history->calls = {FakePbxHistory::call("a", "inbound", "204", at(0, 8)),
                      FakePbxHistory::call("b", "inbound", "48601000111", at(0, 7)),
                      FakePbxHistory::call("c", "inbound", "0601000222", at(0, 6)),
                      FakePbxHistory::call("d", "inbound", "0601000999", at(0, 5)),
                      FakePbxHistory::call("e", "inbound", "", at(0, 4))};
    openHistory();
    // Calls and directory come from separate routes, so five loaded calls do not mean the names
    // are there. Waiting for a client and a colleague covers both kinds of name.
    ASSERT_TRUE(
        waitUntil([&] { return loaded(5) && rowTitled("Acme") && rowTitled("Jan Kowalski"); }));
    EXPECT_EQ(rowTitled("Jan Kowalski")->extension(), "204");
    EXPECT_EQ(rowTitled("Jan Kowalski")->callButton()->accessibleName(), "Call Jan Kowalski");
    EXPECT_EQ(rowTitled("Ewa Lis")->extension(), QString());
    EXPECT_EQ(rowTitled("Acme")->extension(), QString());
    ASSERT_NE(rowTitled("0601000999"), nullptr);
    // A number found nowhere is its own title and its button reads "Call back". A call without a
    // number gets no button, as there is nothing to dial.
    EXPECT_EQ(rowTitled("0601000999")->callButton()->accessibleName(), "Call back");
    ASSERT_NE(rowTitled("Unknown number"), nullptr);
    EXPECT_EQ(rowTitled("Unknown number")->callButton(), nullptr);
    EXPECT_TRUE(rowTitled("Jan Kowalski")
                    ->accessibleName()
                    .startsWith("Jan Kowalski, Incoming, 0 min 30 s, "));

    rowTitled("Jan Kowalski")->callButton()->click();
    ASSERT_EQ(calls->requests.size(), 1);
    EXPECT_EQ(calls->requests.first(),
              (RecordedCalls::Request{"204", "Jan Kowalski", std::nullopt, false}));
    // The unmatched number goes out with an empty name, not with the number repeated as a name.
    rowTitled("0601000999")->callButton()->click();
    EXPECT_EQ(calls->requests.last(),
              (RecordedCalls::Request{"0601000999", "", std::nullopt, false}));
}

TEST_F(HistoryScreenTest, CallButtonsFollowWhetherThePhoneCanDial)
{
    history->calls = {FakePbxHistory::call("a", "outbound", "204", at(0, 8))};
    openHistory();
    ASSERT_TRUE(waitUntil([&] { return rows().size() == 1; }));
    // The same button is kept through all the changes below, so the screen has to update it in
    // place. Rebuilding the row on a status change would leave this pointer dangling.
    PbxButton *button = rows().first()->callButton();
    EXPECT_TRUE(button->isEnabled());
    // Dialling is off in these three states and on in ready and connecting. No events are run
    // between setting the state and the check, so the button must follow at once.
    for (const PhoneStatus status : {PhoneStatus::idle, PhoneStatus::error, PhoneStatus::inCall}) {
        setPhone(status);
        EXPECT_FALSE(button->isEnabled());
    }
    setPhone(PhoneStatus::connecting);
    EXPECT_TRUE(button->isEnabled());
}

TEST_F(HistoryScreenTest, AReloadWithTheSameAnswerRebuildsNoRowAndKeepsTheScroll)
{
    addCalls(25);
    openHistory();
    ASSERT_TRUE(waitUntil([&] { return loaded(25); }));
    QScrollBar *bar = screen->list()->verticalScrollBar();
    bar->setValue(300);
    QCoreApplication::processEvents();
    // Keeps the widgets themselves and not their texts: equal pointers later show that no row was
    // built anew.
    const QList<HistoryCallRow *> before = rows();
    ASSERT_FALSE(before.isEmpty());
    const int requests = callRequests();
    app->clock->advance(HistoryScreen::reloadInterval);
    // The server counts a request when it comes in, which is before the app has handled the
    // answer. The two rounds of events that follow give the answer a chance to arrive before the
    // rows are compared.
    ASSERT_TRUE(waitUntil([&] { return callRequests() == requests + 1; }));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(bar->value(), 300);

    // A changed answer does show.
    history->calls.prepend(FakePbxHistory::call("new", "inbound", "299", at(0, 8, 30)));
    // The added call, at 08:30, is newer than the rest and should come first, which proves that a
    // reload still reaches the screen when the answer differs.
    app->clock->advance(HistoryScreen::reloadInterval);
    ASSERT_TRUE(waitUntil([&] { return screen->shownCalls().first().id == "new"; }));
}

TEST_F(HistoryScreenTest, SourceUnavailableIsABannerNotAnEmptyState)
{
    // The fake still answers, only with its source marked as unavailable. The feed then holds an
    // empty list, as it would for a user without calls, and the screen has to tell the two apart.
    history->sourceAvailable = false;
    openHistory();
    ASSERT_TRUE(waitUntil([&] { return loaded(0); }));
    EXPECT_TRUE(visibleTexts().contains("The call history is temporarily unavailable."));
    EXPECT_FALSE(visibleTexts().contains("No calls yet"));
}

TEST_F(HistoryScreenTest, LoadingShowsTheConnectingNoteUntilTheFirstAnswer)
{
    setPhone(PhoneStatus::connecting);
    // A silent server takes the request and gives no answer, which holds the screen in its loading
    // state for the whole test.
    history->callsFault = HttpResponse::ofMode(HttpResponse::Mode::silent);
    openHistory();
    ASSERT_TRUE(waitUntil([&] { return callRequests() == 1; }));
    EXPECT_TRUE(visibleTexts().contains("Once this computer is connected, you can answer calls "
                                        "while Halvestra is running."));
    // The note goes when the phone becomes ready, although the history request is still open.
    setPhone(PhoneStatus::ready);
    EXPECT_FALSE(visibleTexts().contains("Once this computer is connected, you can answer calls "
                                         "while Halvestra is running."));
}

TEST_F(HistoryScreenTest, DayGroupsInBothLanguages)
{
    directory->team = {FakePbxDirectory::member("s-2", "Jan Kowalski", "204", "available")};
    // The calls fall on today, yesterday and four days back, so two groups get a word and the
    // third a full date: 26 February 2026, a Thursday. The incoming "no_answer" call is the only
    // one left once the missed filter is on.
    history->calls = {
        FakePbxHistory::call("a", "inbound", "204", at(0, 8, 40), "answered", 125),
        FakePbxHistory::call("b", "outbound", "+48601000111", at(0, 7, 5), "busy", 0, "Acme"),
        FakePbxHistory::call("c", "inbound", "+48601000222", at(1, 18, 20), "no_answer", 0),
        FakePbxHistory::call("d", "outbound", "205", at(1, 9, 0), "answered", 62),
        FakePbxHistory::call("e", "inbound", "+48601000333", at(4, 12, 0), "answered", 300)};
    for (const char *language : {"en", "pl"}) {
        // Opening again replaces the English window with the Polish one over the same signed-in
        // app.
        openHistory(language);
        ASSERT_TRUE(waitUntil([&] { return loaded(5) && rowTitled("Jan Kowalski"); }));
        const QStringList texts = visibleTexts();
        if (QByteArray(language) == "en") {
            EXPECT_TRUE(texts.contains("Today"));
            EXPECT_TRUE(texts.contains("Yesterday"));
            EXPECT_TRUE(texts.contains("Thursday, 26 February"));
        } else {
            EXPECT_TRUE(texts.contains("Dzisiaj"));
            EXPECT_TRUE(texts.contains("Wczoraj"));
            EXPECT_TRUE(texts.contains("Czwartek, 26 lutego"));
        }
        shoot(QStringLiteral("history-days-") + language);
        screen->setMissedOnly(true);
        shoot(QStringLiteral("history-missed-") + language);
    }
}

TEST_F(HistoryScreenTest, PullingPastTheTopWithTheWheelLoadsAgainOncePerPull)
{
    addCalls(3);
    openHistory();
    ASSERT_TRUE(waitUntil([&] { return loaded(3); }));
    const int before = callRequests();
    QWidget *viewport = screen->list()->viewport();
    const auto wheel = [&](int dy) {
        // An angle delta of 120 is one notch of an ordinary wheel. There is no pixel delta and no
        // scroll phase, so the end of a pull cannot be read from the event itself.
        QWheelEvent event(QPointF(50, 50), viewport->mapToGlobal(QPointF(50, 50)), QPoint(),
                          QPoint(0, dy), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewport, &event);
    };
    // Six notches upwards at the top belong to one pull and may cause one request between them.
    for (int i = 0; i < 6; ++i)
        wheel(120);
    ASSERT_TRUE(waitUntil([&] { return callRequests() == before + 1; }));
    // Scrolling down ends the pull; the next one loads again.
    wheel(-120);
    // Three notches are enough for a new pull. The total is compared with the count from before
    // the first one, so it has to be exactly two more.
    for (int i = 0; i < 3; ++i)
        wheel(120);
    ASSERT_TRUE(waitUntil([&] { return callRequests() == before + 2; }));
}
