// The desktop queues view over the fake PBX's queue work: its header, its tables, the one share
// of polling it holds, the tick that moves clocks without making rows anew, and its widths.
#include "queues_screen_fixture.h"

#include "app/screens/queues/desktop_queues_view.h"
#include "app/screens/queues/queue_status_card.h"
#include "design/pbx_empty_state.h"
#include "design/pbx_icon.h"
#include "design/pbx_switch.h"
#include "design/pbx_text.h"
#include "features/contacts/directory_lists.h"

#include <QJsonObject>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

// Adds the desktop view to the base fixture. Here openView() takes the place of open(): it fills
// the same `window`, so the inherited close(), reload() and shoot() work on the desktop view too,
// while `screen` stays null unless a test calls open().
class DesktopQueuesViewTest : public QueuesScreenTest
{
protected:
    // Owned by `window` through Qt's parent link. It is valid until close() or another openView()
    // destroys that window, so take it, and any widget pointer got from it, again afterwards.
    DesktopQueuesView *view = nullptr;

    // Theme and localization are set on the window before the view is built as its child. A window
    // still open from an earlier call is destroyed by the assignment. The width is a parameter
    // because the side column depends on it.
    DesktopQueuesView *openView(int width = 900, const char *language = "en")
    {
        window = std::make_unique<QWidget>();
        window->resize(width, 700);
        setPbxTheme(window.get(), PbxTheme::light());
        setLocalizationScope(window.get(), lookupAppLocalizations(QString::fromLatin1(language)));
        view = new DesktopQueuesView(*app->container, window.get());
        view->setGeometry(0, 0, width, 700);
        window->show();
        // A problem ends the wait as well as a snapshot does, so tests whose load fails can use
        // this helper; the base open() waits for work alone.
        EXPECT_TRUE(
            waitUntil([&] { return (state().work || state().problem) && !state().loading; }));
        QCoreApplication::processEvents();
        return view;
    }
    // The client book names waiting callers, so its arrival builds the rows anew: tests that
    // compare widgets across ticks wait for it first.
    void waitForClientBook()
    {
        // ASSERT needs a function that returns void, and a failure leaves only this helper: the
        // calling test runs on with the failure recorded.
        ASSERT_TRUE(waitUntil([&] {
            return app->container->read(clientContactsProvider)->state().value.has_value();
        }));
        QCoreApplication::processEvents();
    }
    QList<bool> switchesEnabled() const
    {
        // The list follows the order of view->switches(). A fixed queue has no switch and so no
        // entry, which means an index here counts switches, not queues.
        QList<bool> enabled;
        for (PbxSwitch *s : view->switches())
            enabled << s->isEnabled();
        return enabled;
    }
};

// Failing to load (true) or in no queue (false).
class DesktopQueuesEmptyTest :
    public DesktopQueuesViewTest,
    public ::testing::WithParamInterface<bool>
{};

} // namespace

// The case without reasons has to stay last: it clears the fake's reasons and nothing puts them
// back.
TEST_F(DesktopQueuesViewTest, TheHeaderCountsActiveQueuesAndOffersABreakOnlyWithReasons)
{
    // With Sales logged in and Support logged out from SetUp, this fixed queue, itself not logged
    // in, brings the count to 2 of 3.
    queues->queues.append(FakePbxQueues::queue("q-3", "Reception", "803", false, "fixed"));
    struct Case
    {
        const char *language;
        bool reasons;
        const char *status;
    } cases[] = {
        {"en", true, "Logged in to 2 of 3"},
        {"pl", true, "Zalogowano do 2 z 3"},
        {"en", false, "Logged in to 2 of 3"},
    };
    app->signIn();
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.language) + (c.reasons ? " with reasons" : " without"));
        if (!c.reasons)
            queues->pauseReasons = {};
        ++queues->stateVersion;
        close();
        openView(900, c.language);
        // The controller belongs to `app`, which lives through the cases, so openView() can be
        // satisfied by work from the case before. This waits until the reasons match the present
        // case.
        ASSERT_TRUE(waitUntil(
            [&] { return state().work && state().work->pauseReasons.isEmpty() == !c.reasons; }));
        QCoreApplication::processEvents();
        // The fixed queue counts as active and has no switch.
        EXPECT_EQ(view->headerStatus(), QString::fromUtf8(c.status));
        // The button is there in every case; a lack of reasons disables it but does not remove it.
        ASSERT_TRUE(view->breakButton());
        EXPECT_EQ(view->breakButton()->isEnabled(), c.reasons);
        EXPECT_EQ(view->switches().size(), 2);
    }
    // The fixed queue's icon says why it has no switch.
    bool tooltip = false;
    // One matching icon is enough, whichever row it sits in.
    for (PbxIcon *icon : view->findChildren<PbxIcon *>())
        tooltip |= icon->toolTip() == u"Permanent member, set by the administrator";
    EXPECT_TRUE(tooltip);
}

TEST_F(DesktopQueuesViewTest, ABreakReadsItsReasonOrBreakAndItsClockWhenItHasOne)
{
    struct Case
    {
        // A start 65 seconds before the PBX's present time reads as 1:05. With a null label and a
        // null start the header falls back to the bare word, without a comma or a clock.
        QJsonObject pause;
        const char *header;
    } cases[] = {
        {QJsonObject{{"reasonId", "r-1"},
                     {"reasonLabel", "Lunch"},
                     {"since", FakePbxQueues::wireTime(queues->pbxNow().addSecs(-65))}},
         "Lunch, 1:05"},
        {QJsonObject{{"reasonId", QJsonValue::Null},
                     {"reasonLabel", QJsonValue::Null},
                     {"since", QJsonValue::Null}},
         "Break"},
    };
    app->signIn();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.header);
        queues->pause = c.pause;
        ++queues->stateVersion;
        close();
        openView();
        // The version tells this case's snapshot from the one before it, which would already
        // satisfy the wait inside openView().
        ASSERT_TRUE(waitUntil(
            [&] { return state().work && state().work->stateVersion == queues->stateVersion; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(view->headerStatus(), QString::fromUtf8(c.header));
        // The button that starts a break is the one that ends it; its text changes with the state.
        EXPECT_EQ(view->breakButton()->text(), "Back to work");
        ASSERT_TRUE(view->statusCard());
        EXPECT_EQ(view->statusCard()->form(), QueueStatusCard::Form::onBreak);
    }
}

// Both ways of having nothing to show share the checks at the end. The queue list is emptied in
// both, but in the failing case the error answer keeps it from arriving.
TEST_P(DesktopQueuesEmptyTest, WithoutQueuesOrWorkAnEmptyStateAndNoHeaderStatus)
{
    const bool failing = GetParam();
    queues->queues = {};
    if (failing)
        queues->stateFault = HttpResponse::error(500, "boom", "failed");
    app->signIn();
    openView();
    if (failing) {
        EXPECT_TRUE(emptyTexts().contains("Queues could not be loaded"));
        // "Try again" loads once more.
        const int before = gets();
        // The check for null comes first because the click on the next line would otherwise crash
        // the whole test program instead of failing one test.
        ASSERT_NE(buttonNamed("Try again"), nullptr);
        buttonNamed("Try again")->click();
        // The fault is still set, so the second load fails as well; what counts is that one more
        // request went out.
        EXPECT_TRUE(waitUntil([&] { return gets() == before + 1; }));
    } else {
        EXPECT_EQ(emptyTexts(), (QStringList{"Number +48 22 100 10 01 is not in any queue",
                                             "The administrator assigns queues. Once you are "
                                             "added, log in here or with *581 on a desk phone."}));
    }
    // With no queues the break button is absent altogether, unlike the disabled button shown when
    // there are queues but no reasons.
    EXPECT_TRUE(view->headerStatus().isEmpty());
    EXPECT_EQ(view->breakButton(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(FailingOrNoQueue, DesktopQueuesEmptyTest, ::testing::Bool());

TEST_F(DesktopQueuesViewTest, TheTablesNameQueuesAndCallersAndTheirClocks)
{
    // Read once so that the offsets below share one base: 65 seconds back gives 1:05, and 3601
    // seconds back gives 1:00:01, where the hour gets a field of its own.
    const QDateTime pbx = queues->pbxNow();
    QJsonObject sales = FakePbxQueues::queue("q-1", "Sales", "801", true);
    // The count and longest wait in a queue's own record feed the first table, and the separate
    // list of callers feeds the second. Sales says 2 here although the list holds one caller for
    // it.
    sales["waiting"] = 2;
    sales["longestWaitingSince"] = FakePbxQueues::wireTime(pbx.addSecs(-65));
    // Callers wait, but the PBX gave no time for the longest.
    QJsonObject support = FakePbxQueues::queue("q-2", "Support", "802", false);
    support["waiting"] = 1;
    queues->queues = {sales, support};
    // The second caller covers two edge cases at once: a null number, shown as "Hidden number",
    // and a queue id that is not among the agent's queues.
    queues->waiting = {FakePbxQueues::caller("q-1", "600100200", pbx.addSecs(-65), 1),
                       FakePbxQueues::caller("q-7", QJsonValue::Null, pbx.addSecs(-3601), 2)};
    app->signIn();
    openView();
    EXPECT_EQ(view->nowCells(), (QStringList{"2 waiting, longest 1:05", "Nobody is waiting"}));
    EXPECT_EQ(view->waitingClocks(), (QStringList{"1:05", "1:00:01"}));
    QStringList texts;
    for (PbxText *t : view->body()->findChildren<PbxText *>())
        texts << t->text();
    EXPECT_TRUE(texts.contains("Waiting now, 2"));
    EXPECT_TRUE(texts.contains("Hidden number"));
    EXPECT_TRUE(texts.contains("Sales 801"));
    // The caller of a queue the agent is not in has an empty queue cell; their position stays.
    EXPECT_TRUE(texts.contains("2"));
    EXPECT_FALSE(texts.contains("q-7"));

    // A tick moves every clock on, and the switches are the same ones.
    waitForClientBook();
    // Taken after the client book has come in, since its arrival replaces the rows and would make
    // the later comparison fail for a reason that has nothing to do with the tick.
    const QList<PbxSwitch *> switches = view->switches();
    app->clock->advance(1s);
    QCoreApplication::processEvents();
    EXPECT_EQ(view->nowCells(), (QStringList{"2 waiting, longest 1:06", "Nobody is waiting"}));
    EXPECT_EQ(view->waitingClocks(), (QStringList{"1:06", "1:00:02"}));
    // This compares pointers, so it fails if the tick rebuilt the rows, even if the new ones
    // looked the same.
    EXPECT_EQ(view->switches(), switches);
    shoot("desktop_queues_en");
}

TEST_F(DesktopQueuesViewTest, TheWrapUpCardGoesAtTheFirstTickPastItsEnd)
{
    // The half second puts the end between two ticks. After 1 s there are 1.5 s left, after 2 s
    // there is 0.5 s left and the card stays, and after 3 s the end is half a second past and the
    // card goes.
    queues->wrapUpUntil = FakePbxQueues::wireTime(queues->pbxNow().addMSecs(2500));
    app->signIn();
    openView();
    ASSERT_TRUE(view->statusCard());
    EXPECT_EQ(view->statusCard()->form(), QueueStatusCard::Form::wrapUp);
    waitForClientBook();
    QueueStatusCard *card = view->statusCard();
    const QList<PbxSwitch *> switches = view->switches();
    app->clock->advance(1s);
    QCoreApplication::processEvents();
    // The same card, its clock moved on.
    EXPECT_EQ(view->statusCard(), card);
    // The 1.5 seconds left are cut down to whole seconds, not rounded up to 0:02.
    EXPECT_EQ(card->clock(), "0:01");
    app->clock->advance(1s);
    QCoreApplication::processEvents();
    EXPECT_EQ(view->statusCard(), card);
    app->clock->advance(1s);
    QCoreApplication::processEvents();
    EXPECT_EQ(view->statusCard(), nullptr);
    // Taking the card away leaves the queue rows alone.
    EXPECT_EQ(view->switches(), switches);
}

// Three states are passed through in turn on one open view. Each step clears or replaces the fault
// of the one before, so their order matters.
TEST_F(DesktopQueuesViewTest, SwitchesAndCommandsWaitWhilePendingBusyOrOffline)
{
    app->signIn();
    openView();
    EXPECT_EQ(switchesEnabled(), (QList<bool>{true, true}));

    // Busy: the command is held at the PBX.
    queues->commandFault = HttpResponse::ofMode(HttpResponse::Mode::hold);
    // Index 1 is Support, the logged-out queue; the pending step below relies on the same index.
    view->switches().at(1)->click();
    ASSERT_TRUE(waitUntil([&] { return state().busy; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(switchesEnabled(), (QList<bool>{false, false}));
    EXPECT_FALSE(view->loginAllButton()->isEnabled());
    EXPECT_FALSE(view->logoutAllButton()->isEnabled());
    EXPECT_FALSE(view->breakButton()->isEnabled());
    // Cleared before the held answer is let go, so that the next command reaches the fake's normal
    // handling. The held command itself ends in an error, which must free the controls just as a
    // success would.
    queues->commandFault.reset();
    app->pbx.server().releaseHeld(HttpResponse::error(500, "boom", "failed"));
    ASSERT_TRUE(waitUntil([&] { return !state().busy; }));

    // Pending: only the queue whose change is not confirmed yet.
    queues->runtimeScript = {"pending"};
    view->switches().at(1)->click();
    ASSERT_TRUE(waitUntil([&] { return !state().busy && !state().pending.isEmpty(); }));
    QCoreApplication::processEvents();
    // Sales stays usable while Support waits: a pending change locks its own switch, whereas a
    // busy command locks the whole view.
    EXPECT_EQ(switchesEnabled(), (QList<bool>{true, false}));

    // Offline: the last work stays with the banner, and nothing can be sent.
    queues->stateFault = HttpResponse::ofMode(HttpResponse::Mode::close);
    app->clock->advance(5s);
    ASSERT_TRUE(waitUntil([&] { return state().problem == QueueWorkProblem::offline; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(switchesEnabled(), (QList<bool>{false, false}));
    EXPECT_FALSE(view->loginAllButton()->isEnabled());
    EXPECT_FALSE(view->breakButton()->isEnabled());
    QStringList texts;
    for (PbxText *t : view->body()->findChildren<PbxText *>())
        texts << t->text();
    EXPECT_TRUE(
        texts.contains("No connection to the PBX. Login and breaks return once it is back."));
}

TEST_F(DesktopQueuesViewTest, OneShareOfPollingBesideThePhoneScreen)
{
    app->signIn();
    open();
    EXPECT_EQ(controller()->pollCount(), 1);
    // Built by hand in a second window because openView() would replace `window` and so destroy
    // the phone screen that has to stay open beside it.
    auto desktopWindow = std::make_unique<QWidget>();
    desktopWindow->resize(900, 700);
    setLocalizationScope(desktopWindow.get(), lookupAppLocalizations(QStringLiteral("en")));
    auto *desktop = new DesktopQueuesView(*app->container, desktopWindow.get());
    desktopWindow->show();
    // The count is of shares held, not of requests sent.
    EXPECT_EQ(controller()->pollCount(), 2);
    // Both together still poll once every 5 s.
    const int before = gets();
    app->clock->advance(5s);
    // The wait ends at the first new request. The events processed after it give a second one the
    // chance to show up before the count is checked again.
    ASSERT_TRUE(waitUntil([&] { return gets() == before + 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(gets(), before + 1);

    // Deleting the child takes it out of its parent, so desktopWindow does not delete it a second
    // time. Its share goes with it, and the phone screen's share keeps the polling alive.
    delete desktop;
    EXPECT_EQ(controller()->pollCount(), 1);
    EXPECT_TRUE(controller()->polling());
    close();
    EXPECT_EQ(controller()->pollCount(), 0);
}

TEST_F(DesktopQueuesViewTest, TheSideColumnTakes320PxFrom640AndElse42Percent)
{
    // 640 is the first width that gets the fixed column; 42 percent of it would be about 269. At
    // 600 the share is 600 × 0.42 = 252, and at 1000 the column is still 320.
    const struct
    {
        int width;
        int side;
    } cases[] = {{640, 320}, {600, 252}, {1000, 320}};
    // The rule is checked first as plain arithmetic, then below on a laid-out view, so a failure
    // shows whether the formula or the layout is at fault.
    for (const auto &c : cases)
        EXPECT_EQ(DesktopQueuesView::sideWidthFor(c.width), c.side) << c.width;
    app->signIn();
    for (const auto &c : cases) {
        close();
        openView(c.width);
        ASSERT_TRUE(view->sideColumn());
        EXPECT_EQ(view->sideColumn()->width(), c.side) << c.width;
    }
}
