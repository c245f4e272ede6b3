// The desktop call detail page and the recent calls beside it: what the page shows of one call,
// its same-number card, its width rule, and the recent calls' days and hand-over.
#include "history_screen_fixture.h"

#include "app/screens/history/desktop_call_detail_page.h"
#include "app/screens/history/desktop_recent_calls.h"
#include "app/screens/history/desktop_timeline_step.h"
#include "design/pbx_text.h"
#include "features/history/call_wording.h"
#include "features/history/desktop_call_wording.h"
#include "features/history/desktop_history_controller.h"
#include "features/history/same_number_calls.h"
#include "features/phone/phone_number_format.h"

#include "support/local_zone.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTimeZone>

#include <cstdlib>
#include <ctime>

using namespace halvestra;

namespace {

// Local time with seconds, so that the timeline's 09:30:15 can be told from the 09:30 among the
// facts.
const QDateTime morning(QDate(2026, 3, 14), QTime(9, 30, 15));

// The outcome is derived from answered, so the two cannot disagree. Calls made without a time all
// share the same moment.
HistoryCall callOf(const QString &id, CallFlow flow, bool answered, const QString &number,
                   qint64 seconds = 0, const QDateTime &at = morning)
{
    HistoryCall call;
    call.id = id;
    call.flow = flow;
    call.answered = answered;
    call.counterparty = number;
    call.billableSeconds = seconds;
    call.startedAt = ChatTime::fromDateTime(at);
    call.outcome = answered ? CallOutcome::answered : CallOutcome::noAnswer;
    return call;
}

class DesktopCallDetailTest : public CallsScreenTest
{
protected:
    DesktopCallDetailPage *page = nullptr;
    // Counts the runs of the page's back callback, which reaches it through the captured fixture.
    int backs = 0;

    // The parameter calls is the list searched for the same number, and it may contain the shown
    // call itself. Inside this method it hides the fixture's recorder of the same name.
    DesktopCallDetailPage *openPage(const HistoryCall &call, const QList<HistoryCall> &calls,
                                    int width = 1000)
    {
        page = open(
            [&](QWidget *w) {
                return new DesktopCallDetailPage(
                    *app->container, call, calls, [this] { ++backs; }, w);
            },
            "en");
        // Window and page get the same width, so the page's own width is the one under test.
        window->resize(width, 760);
        page->setGeometry(0, 0, width, 760);
        // Lets pending layout events run, because the tests measure widgets right after this.
        QCoreApplication::processEvents();
        return page;
    }
    // One string for each step, as time|title|detail, with a dash for a time or detail the step
    // does not have.
    QStringList stepTexts()
    {
        QStringList texts;
        for (DesktopTimelineStep *step : page->steps())
            texts << step->time().value_or("-") + u'|' + step->title() + u'|' +
                         step->detail().value_or("-");
        return texts;
    }
};

} // namespace

TEST_F(DesktopCallDetailTest, TheEdgeCasesOfOneCall)
{
    directory->contacts = {
        FakePbxDirectory::client("k-1", "Grzegorz Nowicki", "+48 22 100 10 20", "Nowicki i Syn")};
    directory->team = {FakePbxDirectory::member("s-2", "Jan Kowalski", "125", "available")};
    // Two calls without a number count as having the same one, so the next call becomes this one's
    // single row, while missed, which has a number, stays out.
    const HistoryCall noNumber = callOf("a", CallFlow::incoming, true, "", 30);
    const HistoryCall otherNoNumber = callOf("b", CallFlow::outgoing, true, "", 10);
    // Incoming and unanswered is what the page words as Missed, with a dash for the duration.
    const HistoryCall missed = callOf("c", CallFlow::incoming, false, "+48600100200");
    // 125 serves as both number and length: 125 s is 2 min 5 s.
    const HistoryCall internal = callOf("d", CallFlow::internal, true, "125", 125);
    // Matches the contact's spaced number; 61 s is 1 min 1 s.
    const HistoryCall client = callOf("e", CallFlow::incoming, true, "+48221001020", 61);
    struct Case
    {
        const char *what;
        HistoryCall call;
        QList<HistoryCall> calls;
        const char *name;
        const char *numberLine;
        bool canCall;
        // Direction, date and duration, in the order the page gives them.
        QStringList facts;
        // The first step names the party, or the number if no name is known, or "Unknown number"
        // if there is neither.
        QStringList steps;
        // Other calls with the same number; a list that holds only the shown call gives 0.
        int sameRows;
    } cases[] = {
        {"no number",
         noNumber,
         {noNumber, otherNoNumber, missed},
         "Unknown number",
         "",
         false,
         {"Incoming", "14.03.2026, 09:30", "0 min 30 s"},
         {"09:30:15|Incoming call|Unknown number", "-|Conversation|0 min 30 s"},
         1},
        {"missed",
         missed,
         {missed},
         "Unknown number",
         "+48 600 100 200",
         true,
         {"Missed", "14.03.2026, 09:30", "-"},
         {"09:30:15|Incoming call|+48 600 100 200", "-|Missed|-"},
         0},
        {"internal",
         internal,
         {internal},
         "Jan Kowalski",
         "125",
         true,
         {"Outgoing, internal", "14.03.2026, 09:30", "2 min 5 s"},
         {"09:30:15|Outgoing call|Jan Kowalski", "-|Conversation|2 min 5 s"},
         0},
        {"client",
         client,
         {client},
         "Grzegorz Nowicki",
         "+48 22 100 10 20, client from the company contact book",
         true,
         {"Incoming", "14.03.2026, 09:30", "1 min 1 s"},
         {"09:30:15|Incoming call|Grzegorz Nowicki", "-|Conversation|1 min 1 s"},
         0},
    };
    // The client case has to stay last, because the check after the loop uses the page this loop
    // leaves open.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Closes the previous case's window before the next page is opened.
        window.reset();
        openPage(c.call, c.calls);
        // Names from the directory can arrive after the page is built, so the title is waited for
        // and the checks below see the finished page.
        ASSERT_TRUE(waitUntil([&] {
            QCoreApplication::processEvents();
            return page->name() == QString::fromUtf8(c.name);
        })) << page->name().toStdString();
        EXPECT_EQ(page->numberLine(), QString::fromUtf8(c.numberLine));
        EXPECT_EQ(page->callButton()->isEnabled(), c.canCall);
        // Copying shares its condition with calling here: both need a number.
        EXPECT_EQ(page->copyButton()->isEnabled(), c.canCall);
        EXPECT_EQ(page->facts(), c.facts);
        EXPECT_EQ(stepTexts(), c.steps);
        EXPECT_EQ(page->sameNumberRows().size(), c.sameRows);
    }
    // The client's call is placed with the client's name.
    page->callButton()->click();
    // The recorder holds exactly one pair, so none of the pages opened in the loop has dialled by
    // itself.
    EXPECT_EQ(calls->calls,
              (QList<std::pair<QString, QString>>{{"+48221001020", "Grzegorz Nowicki"}}));
    shoot("desktop-detail-client-en");
}

TEST_F(DesktopCallDetailTest, CallsWithThisNumberIgnoreFormattingNeverTheCallItselfAndAtMostFive)
{
    // Written with a plus and spaces, while the matches below use other forms; only the digits
    // 48600100200 count.
    const HistoryCall shown = callOf("s", CallFlow::incoming, true, "+48 600 100 200", 65);
    // This local list hides the fixture's recorder. n1 stands before the shown call and n2 after
    // it, x differs in its last digit, and n6 is the sixth match, one over the limit.
    QList<HistoryCall> calls{
        callOf("n1", CallFlow::outgoing, true, "48600100200", 5, morning.addDays(-1)),
        shown,
        callOf("n2", CallFlow::incoming, false, "+48600100200", 0, morning.addDays(-2)),
        callOf("x", CallFlow::incoming, true, "+48600100201", 5),
        callOf("n3", CallFlow::outgoing, true, "486 001 002 00", 5),
        callOf("n4", CallFlow::outgoing, true, "(48) 600-100-200", 5),
        callOf("n5", CallFlow::outgoing, true, "48600100200", 5),
        callOf("n6", CallFlow::outgoing, true, "48600100200", 5)};
    QStringList ids;
    for (const HistoryCall &c : sameNumberCalls(shown, calls, 5))
        ids << c.id;
    // The order of the list is kept, not that of time: n1 and n2 are older than n3 and still come
    // first. Calls listed before the shown one count as well, unlike in earlierCallsOf.
    EXPECT_EQ(ids, (QStringList{"n1", "n2", "n3", "n4", "n5"}));

    openPage(shown, calls);
    ASSERT_EQ(page->sameNumberRows().size(), 5);
    // One day before 14 March, outgoing, 5 s long.
    EXPECT_EQ(page->sameNumberRows().at(0),
              (std::pair<QString, QString>{"Mar 13, outgoing", "0 min 5 s"}));
    EXPECT_EQ(page->sameNumberRows().at(1), (std::pair<QString, QString>{"Mar 12, missed", "-"}));

    // The list holds nothing but the shown call, which is not its own match, so a sentence takes
    // the place of the rows.
    openPage(shown, {shown});
    QStringList texts;
    for (PbxText *t : page->findChildren<PbxText *>())
        texts << t->text();
    EXPECT_TRUE(texts.contains("This is the first call with this number in the list."));
}

TEST_F(DesktopCallDetailTest, TwoColumnsFrom900PxAndCopyWithoutThePhone)
{
    // No name is known for this number, so the title is "Unknown number", one of the texts
    // measured below.
    const HistoryCall call = callOf("s", CallFlow::incoming, true, "+48600100200", 65);
    // 495: the page beside the calls column in a window 899 px wide.
    for (const auto &[width, two] :
         {std::pair{495, false}, std::pair{899, false}, std::pair{900, true}}) {
        // Each width gets a new window, so no layout carries over from the one before.
        window.reset();
        openPage(call, {call}, width);
        // 900 is the first width with two columns, and 899 checks the near side of that edge.
        EXPECT_EQ(page->twoColumns(), two) << width;
        // However narrow, the name, the number, the date and the buttons are whole.
        for (PbxText *t : page->findChildren<PbxText *>()) {
            // The texts to measure are picked by content: the title, the formatted number and a
            // date that begins like 14.03. Other texts are not held to this rule.
            if (t->text() == "Unknown number" || t->text().startsWith("+48") ||
                QRegularExpression("^\\d\\d\\.\\d\\d\\.").match(t->text()).hasMatch()) {
                // A widget narrower than its size hint has no room for its whole text on one line.
                EXPECT_GE(t->width(), t->sizeHint().width())
                    << width << " " << t->text().toStdString();
            }
        }
        for (PbxButton *b : {page->callButton(), page->copyButton()}) {
            EXPECT_GE(b->width(), b->sizeHint().width()) << width;
            // The button's right edge, in the page's coordinates, must not pass the page's width.
            EXPECT_LE(b->mapTo(page, QPoint(b->width(), 0)).x(), width) << width;
        }
        shoot(QStringLiteral("desktop-detail-%1-en").arg(width));
    }
    // The page of the last round, 900 px wide, is still open and must follow the phone without
    // being rebuilt.
    setPhone(PhoneStatus::inCall);
    QCoreApplication::processEvents();
    EXPECT_FALSE(page->callButton()->isEnabled());
    ASSERT_TRUE(page->copyButton()->isEnabled());
    // Emptied first, so that the text found afterwards comes from this click.
    QGuiApplication::clipboard()->clear();
    page->copyButton()->click();
    // This page copies the number as it is displayed, whereas the test of CallDetailScreen expects
    // it without spaces.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), formatPhoneNumber("+48600100200"));
    page->backButton()->click();
    EXPECT_EQ(backs, 1);
}

TEST_F(DesktopCallDetailTest, RecentCallsShowThirtyAndHandOverTheCallsAfterTheOneOpened)
{
    // Noon keeps all 40 calls on 14 March: the oldest, c39, is 400 minutes back, at 05:20.
    app->clock->setNow(QDateTime(QDate(2026, 3, 14), QTime(12, 0)));
    // The index is padded to four digits, so each call has a number of its own: c7 gets 600100007.
    for (int i = 0; i < 40; ++i)
        history->calls.append(
            FakePbxHistory::call(QStringLiteral("c%1").arg(i), "outbound",
                                 QStringLiteral("60010%1").arg(i, 4, 10, QChar('0')),
                                 app->clock->now().toLocalTime().addSecs(-600 * (i + 1))));
    // Filled by the callback alone, so it stays empty unless a row was really opened.
    std::optional<std::pair<HistoryCall, QList<HistoryCall>>> opened;
    auto *recent = open(
        [&](QWidget *w) {
            // c3 names the call to mark as selected, which is row 3 because the ids follow the
            // list.
            return new DesktopRecentCalls(
                *app->container, QStringLiteral("c3"),
                [&](const HistoryCall &call, const QList<HistoryCall> &after) {
                    opened = {call, after};
                },
                w);
        },
        "en");
    DesktopHistoryController *controller = app->container->read(desktopHistoryProvider);
    ASSERT_TRUE(waitUntil([&] { return controller->state().calls.has_value(); }));
    // Asked for only after the first calls have come, so that there is a list to extend.
    controller->showMore();
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::processEvents();
        // All 40 calls are loaded while 30 rows appear, so the limit belongs to this view and not
        // to the controller.
        return recent->rows().size() == 30 && controller->state().calls->size() == 40;
    }));
    EXPECT_TRUE(recent->rows().at(3)->selected());
    EXPECT_FALSE(recent->rows().at(2)->selected());
    // The last visible row. c30 to c39 have no rows of their own, yet the callback receives all
    // ten.
    recent->rows().at(29)->click();
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->first.id, "c29");
    ASSERT_EQ(opened->second.size(), 10);
    EXPECT_EQ(opened->second.first().id, "c30");
    EXPECT_EQ(opened->second.last().id, "c39");
}

TEST(RecentCallDays, CountCalendarDaysBetweenLocalDates)
{
    const AppLocalizations &en = lookupAppLocalizations(u"en");
    const AppLocalizations &pl = lookupAppLocalizations(u"pl");
    {
        // Just after midnight.
        const QDateTime now(QDate(2026, 3, 14), QTime(0, 5));
        // 00:05 less 120 s is 00:03, still the same date.
        EXPECT_EQ(recentCallDay(en, now.addSecs(-120), now), "Today");
        EXPECT_EQ(recentCallDay(pl, now.addSecs(-120), now), "Dziś");
        // The history table says the longer word.
        EXPECT_EQ(formatCallDay(pl, now.addSecs(-120), now), "Dzisiaj");
        // 00:05 less 600 s is 23:55 the evening before: only ten minutes ago, but yesterday by the
        // calendar.
        EXPECT_EQ(recentCallDay(en, now.addSecs(-600), now), "Yesterday");
        EXPECT_EQ(recentCallDay(pl, now.addSecs(-600), now), "Wczoraj");
        // From two days back the date itself is shown, in each language's own order.
        EXPECT_EQ(recentCallDay(en, now.addDays(-2), now), "Mar 12");
        EXPECT_EQ(recentCallDay(pl, now.addDays(-2), now), "12 mar");
        // A later day reads as today.
        EXPECT_EQ(recentCallDay(en, now.addDays(1), now), "Today");
    }
    {
        // The day after the spring clock change has a 23-hour yesterday.
        LocalZone warsaw("Europe/Warsaw");
        // Built after the zone is set, because these are local times and the clock change must lie
        // between them.
        const QDateTime now(QDate(2025, 3, 31), QTime(0, 30));
        // Only 22 h 45 min earlier, as 30 March lost an hour. Counting whole days of 24 hours
        // would give 0 and so "Today".
        EXPECT_EQ(recentCallDay(en, QDateTime(QDate(2025, 3, 30), QTime(0, 45)), now), "Yesterday");
        // 24 h 30 min earlier. Dividing by 24 hours would give one day, while the calendar counts
        // two.
        EXPECT_EQ(recentCallDay(en, QDateTime(QDate(2025, 3, 29), QTime(23, 0)), now), "Mar 29");
        EXPECT_EQ(recentCallDay(en, QDateTime(QDate(2025, 3, 31), QTime(0, 10)), now), "Today");
    }
}

TEST(DesktopTalkTime, MinutesAndSecondsInBothLanguages)
{
    for (const char *language : {"en", "pl"}) {
        // Both languages shorten the units in the same way, so one expectation serves for the two.
        const AppLocalizations &l10n = lookupAppLocalizations(QString::fromLatin1(language));
        EXPECT_EQ(desktopTalkTime(l10n, 125), "2 min 5 s");
        // Zero minutes are still written out, so short calls keep the same form.
        EXPECT_EQ(desktopTalkTime(l10n, 0), "0 min 0 s");
        // There is no part for hours: 3725 s is 62 times 60 plus 5.
        EXPECT_EQ(desktopTalkTime(l10n, 3725), "62 min 5 s");
    }
}
