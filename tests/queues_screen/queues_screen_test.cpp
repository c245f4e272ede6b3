/*
 * Drives the phone-sized queues screen through its states and checks both what it shows and what
 * it sends. A test sets up the fake PBX, opens the screen, acts on a control or moves the clock,
 * waits on the controller's state or the request log, and then reads texts and accessible names.
 * Faults on the fake hold, refuse or cut off answers, so that states lasting a moment can be
 * looked at; a held answer has to be released before the test goes on. Expected texts are exact,
 * in English or Polish.
 */
#include "queues_screen_fixture.h"

#include "app/screens/queues/pause_sheet.h"
#include "app/screens/queues/queue_notices.h"
#include "app/screens/queues/queue_row.h"
#include "app/screens/queues/queue_status_card.h"
#include "app/screens/queues/queue_today_sheet.h"
#include "design/pbx_decision_banner.h"
#include "design/pbx_empty_state.h"
#include "design/pbx_icon.h"
#include "design/pbx_info_banner.h"
#include "design/pbx_list_row.h"
#include "design/pbx_spinner.h"
#include "design/pbx_switch.h"
#include "design/pbx_text.h"
#include "design/skeleton_rows.h"
#include "features/queues/queue_today.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

// Keeps the order of the list, which the notice checks rely on. Null entries are not allowed.
QStringList namesOf(const QList<QWidget *> &widgets)
{
    QStringList names;
    for (QWidget *w : widgets)
        names << w->accessibleName();
    return names;
}

} // namespace

// Reads the open screen the way a user or a screen reader would, through visible widgets and
// accessible names. The helpers search afresh at each call, so their results hold across rebuilt
// rows.
class QueuesScreenViewTest : public QueuesScreenTest
{
protected:
    // Expects exactly one card: with none shown it records a failure and returns null.
    QueueStatusCard *card() const { return only<QueueStatusCard>(); }
    QStringList notices() const
    {
        QList<QWidget *> all;
        // The search runs over the whole window, so banners inside an open sheet are found as
        // well, in the order of the widget tree.
        for (QWidget *w : window->findChildren<QWidget *>())
            if (w->isVisibleTo(window.get()) &&
                (qobject_cast<PbxDecisionBanner *>(w) || qobject_cast<PbxInfoBanner *>(w)))
                all.append(w);
        return namesOf(all);
    }
    // An index past the end gives null rather than an assertion failure inside Qt.
    QueueRow *row(int index) const { return visible<QueueRow>().value(index); }
    QStringList waitingNames() const
    {
        QStringList names;
        for (QWidget *w : window->findChildren<QWidget *>(QStringLiteral("waiting-caller")))
            if (w->isVisibleTo(window.get()))
                names << w->accessibleName();
        return names;
    }
    QStringList waitedClocks() const
    {
        QStringList clocks;
        // A marked wait carries its mark in the accessible description, added here in brackets:
        // "1:30 (Waiting long)" against a plain "1:29".
        for (auto *t : window->findChildren<PbxText *>(QStringLiteral("waited-clock")))
            if (t->isVisibleTo(window.get()))
                clocks << t->text() +
                              (t->accessibleDescription().isEmpty()
                                   ? QString()
                                   : QStringLiteral(" (") + t->accessibleDescription() + u')');
        return clocks;
    }
    // Every control that sends a command, and whether it is enabled.
    QList<bool> commandControls() const
    {
        QList<bool> enabled;
        // Buttons come first in this fixed order, then switches from the top down. A button that
        // is not shown adds no entry. Two queues with switches give five: both login buttons, one
        // break button and two switches. The names are English, so this does not work on a Polish
        // screen.
        for (const char *name : {"Log in to all", "Log out of all", "Take a break", "Back to work"})
            if (PbxButton *b = buttonNamed(QString::fromLatin1(name)))
                enabled << b->isEnabled();
        for (auto *s : visible<PbxSwitch>())
            enabled << s->isEnabled();
        return enabled;
    }
};

TEST_F(QueuesScreenViewTest, ReadyWithQueuesAndPolledWhileShown)
{
    app->signIn();
    open();
    EXPECT_EQ(controller()->pollCount(), 1);
    EXPECT_EQ(card()->form(), QueueStatusCard::Form::ready);
    EXPECT_EQ(card()->title(), "Queues can ring you");
    ASSERT_EQ(visible<QueueRow>().size(), 2);
    EXPECT_EQ(row(0)->stateLine(), "Logged in");
    EXPECT_EQ(row(1)->stateLine(), "Logged out");
    EXPECT_EQ(row(0)->loginSwitch()->accessibleName(), "Log out of queue Sales");
    EXPECT_EQ(row(1)->loginSwitch()->accessibleName(), "Log in to queue Support");
    EXPECT_EQ(commandControls(), (QList<bool>{true, true, true, true, true}));
    shoot("ready_en");

    // Turning a switch sends the one queue; the runtime's confirmation is awaited meanwhile.
    queues->runtimeScript = {"pending", "confirmed"};
    row(1)->loginSwitch()->click();
    ASSERT_TRUE(
        waitUntil([&] { return requestsTo("/api/v1/mobile/queues/commands").size() == 1; }));
    // Busy ends with the command's answer; the queue itself stays pending until the runtime
    // confirms. The checks below need the second state without the first.
    ASSERT_TRUE(waitUntil([&] { return !state().busy; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(row(1)->stateLine(), "Waiting for the PBX to confirm");
    EXPECT_EQ(visible<PbxSpinner>().size(), 1);
    EXPECT_EQ(visible<PbxSpinner>().first()->accessibleName(), "Waiting for the PBX to confirm");
    EXPECT_FALSE(row(1)->loginSwitch()->isEnabled());
    // Confirmation comes with the next poll's snapshot, without another command.
    reload();
    EXPECT_EQ(row(1)->stateLine(), "Logged in");
    EXPECT_TRUE(visible<PbxSpinner>().isEmpty());

    close();
    EXPECT_EQ(controller()->pollCount(), 0);
    EXPECT_FALSE(controller()->polling());
}

TEST_F(QueuesScreenViewTest, AFixedOnlyQueue)
{
    // The login flag is false on purpose: a fixed member counts as logged in regardless, which
    // gives "1 of 1" below.
    queues->queues = {FakePbxQueues::queue("q-9", "Reception", "809", false, "fixed")};
    app->signIn();
    open();
    EXPECT_EQ(row(0)->stateLine(), "Permanent member, set by the administrator");
    // No switch at all, not a disabled one, as the agent cannot change this membership.
    EXPECT_FALSE(row(0)->loginSwitch());
    ASSERT_EQ(row(0)->findChildren<PbxIcon *>().size(), 1);
    EXPECT_EQ(row(0)->findChildren<PbxIcon *>().first()->toolTip(), "Permanent member");
    EXPECT_EQ(card()->title(), "Queues can ring you");
    EXPECT_TRUE(card()->accessibleName().contains("Logged in to 1 of 1"));
}

TEST_F(QueuesScreenViewTest, ABreakWithoutAndWithItsStart)
{
    // The reason has an id but no label, so the title falls back to the general word, and without
    // a start there is no clock.
    queues->pause = QJsonObject{
        {"reasonId", "r-1"}, {"reasonLabel", QJsonValue::Null}, {"since", QJsonValue::Null}};
    app->signIn();
    open();
    EXPECT_EQ(card()->form(), QueueStatusCard::Form::onBreak);
    EXPECT_EQ(card()->title(), "Break");
    EXPECT_EQ(card()->clock(), "");
    EXPECT_TRUE(card()->accessibleName().contains(
        "Queues do not ring you. Calls to your number +48 22 100 10 01 still ring."));

    queues->pause = QJsonObject{{"reasonId", "r-1"},
                                {"reasonLabel", "Lunch"},
                                {"since", FakePbxQueues::wireTime(queues->pbxNow().addSecs(-60))}};
    reload(); // the answer's clock is 5 seconds on: the break began 65 seconds before it
    EXPECT_EQ(card()->title(), "Lunch");
    EXPECT_EQ(card()->clock(), "1:05");
    // One second is short of the next poll, so the step from 1:05 to 1:06 has to come from the
    // screen's own tick.
    app->clock->advance(1s);
    QCoreApplication::processEvents();
    EXPECT_EQ(card()->clock(), "1:06");
    shoot("break_en");

    PbxButton *back = buttonNamed("Back to work");
    ASSERT_TRUE(back);
    back->click();
    // Here card() is safe inside a wait because one card is shown both during the break and after
    // it.
    ASSERT_TRUE(
        waitUntil([&] { return card() && card()->form() == QueueStatusCard::Form::ready; }));
    const auto puts = requestsTo("/api/v1/mobile/queues/pause");
    ASSERT_EQ(puts.size(), 1);
    // Ending a break sends the two expected versions and no reasonId key; a body that does carry
    // one starts a break.
    EXPECT_EQ(puts[0].jsonKeys(),
              (QStringList{"expectedStateVersion", "expectedConfigurationVersion"}));
}

TEST_F(QueuesScreenViewTest, WrapUpCountsDownAndEndsWithoutANewSnapshot)
{
    // The clock advances by 3 and then 18 seconds, 21 in all, which ends one second past this
    // time.
    queues->wrapUpUntil = FakePbxQueues::wireTime(queues->pbxNow().addSecs(20));
    app->signIn();
    open();
    EXPECT_EQ(card()->form(), QueueStatusCard::Form::wrapUp);
    EXPECT_EQ(card()->title(), "After the call");
    EXPECT_EQ(card()->clock(), "0:20");
    app->clock->advance(3s);
    QCoreApplication::processEvents();
    EXPECT_EQ(card()->clock(), "0:17");
    shoot("wrap_up_en");

    // Held answers bring no snapshot, so if the card changes it can only be by the screen's own
    // clock.
    queues->stateFault = HttpResponse::ofMode(HttpResponse::Mode::hold); // no new snapshot
    const int snapshots = gets();
    app->clock->advance(18s);
    QCoreApplication::processEvents();
    EXPECT_EQ(card()->form(), QueueStatusCard::Form::ready);
    // The stored end is now a second in the past, 20 − 21 = −1, which shows that the card changed
    // although the work did not.
    EXPECT_EQ(state().work->wrapUpUntil, queues->pbxNow().addSecs(-1)); // unchanged
    // Polling every 5 seconds, the stretch from second 3 to second 21 takes in at most four polls.
    // More would mean that the ended wrap-up sets off loads of its own.
    EXPECT_LE(gets() - snapshots, 4);
    queues->stateFault.reset();
    app->pbx.server().releaseHeld(HttpResponse::error(500, "X", "Y"));
}

TEST_F(QueuesScreenViewTest, WaitingCallersNamedAndMarkedFromNinetySeconds)
{
    const QDateTime pbx = queues->pbxNow();
    directory->contacts = {FakePbxDirectory::client("c-1", "Beata Lis", "600100200"),
                           FakePbxDirectory::client("c-2", "Adam Wolny", "601200300")};
    // The first caller sits exactly on the 90-second limit and is marked; the second is 0.1 s
    // short of it and reads 1:29 unmarked. The third number is written with spaces, does not match
    // the contact stored as 601200300, and is shown as it came.
    queues->waiting = {
        FakePbxQueues::caller("q-1", "600100200", pbx.addSecs(-90), 1),
        FakePbxQueues::caller("q-2", QJsonValue::Null, pbx.addMSecs(-89900), 1),
        FakePbxQueues::caller("q-1", "601 200 300", pbx.addSecs(-5), 2),
    };
    // toObject() gives a copy, so the changed record has to be put back into the array below.
    QJsonObject sales = queues->queues[0].toObject();
    sales.insert("waiting", 2);
    sales.insert("longestWaitingSince", FakePbxQueues::wireTime(pbx.addSecs(-90)));
    queues->queues.replace(0, sales);
    app->signIn();
    open();
    // Names come with the contacts, which load apart from the queue snapshot that open() waits
    // for.
    ASSERT_TRUE(waitUntil([&] { return waitingNames().value(0) == "Beata Lis, Waiting long"; }))
        << waitingNames().join('|').toStdString();
    EXPECT_EQ(waitingNames(),
              (QStringList{"Beata Lis, Waiting long", "Hidden number", "601 200 300"}));
    EXPECT_EQ(waitedClocks(), (QStringList{"1:30 (Waiting long)", "1:29", "0:05"}));
    EXPECT_EQ(row(0)->waitingLine(), "2 waiting, longest 1:30");
    // Support has a caller in the list, but its own record was left without a count, and this line
    // goes by the record.
    EXPECT_EQ(row(1)->waitingLine(), "Nobody is waiting");
    shoot("waiting_en");
    app->clock->advance(1s);
    QCoreApplication::processEvents();
    // 89.9 + 1 = 90.9 seconds, so the tick alone moves this caller over the limit and adds the
    // mark.
    EXPECT_EQ(waitedClocks().value(1), "1:30 (Waiting long)");

    // The fake's caller list is left in place: with this flag off the names are hidden, and a
    // notice says why.
    queues->waitingAvailable = false;
    reload();
    EXPECT_TRUE(waitingNames().isEmpty());
    EXPECT_TRUE(notices().contains("The PBX does not report who is waiting right now."));
}

TEST_F(QueuesScreenViewTest, RejectedBeforeUnavailable)
{
    queues->runtimeStatus = "unavailable";
    app->signIn();
    open();
    // Set first to show that this notice is there before any command fails and stays when another
    // one joins it above.
    EXPECT_EQ(notices(),
              QStringList{"Queues cannot ring you: this number has no phone connected right now."});
    queues->commandFault = HttpResponse::error(500, "QUEUE_RUNTIME_DOWN", "Down.");
    buttonNamed("Log out of all")->click();
    ASSERT_TRUE(waitUntil([&] { return state().failure == QueueCommandFailure::rejected; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(
        notices(),
        (QStringList{"The PBX did not take the change. Your login did not change.",
                     "Queues cannot ring you: this number has no phone connected right now."}));
    shoot("rejected_en");

    // Retry sends the command again; now it is taken.
    queues->commandFault.reset();
    // The fault is lifted before the click, so the repeated command can succeed and take its
    // notice away.
    buttonNamed("Retry")->click();
    ASSERT_TRUE(
        waitUntil([&] { return requestsTo("/api/v1/mobile/queues/commands").size() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return !state().busy && !state().failure; }));
    // Retry has to repeat the same kind of command, not just load the state again.
    EXPECT_EQ(requestsTo("/api/v1/mobile/queues/commands")[1].json()["kind"], "logout-all");
}

TEST_F(QueuesScreenViewTest, ConflictAndActivationNotices)
{
    queues->runtimeScript = {"waiting-for-activation"};
    app->signIn();
    open();
    // The screen still holds the version from its first snapshot, so the click below is refused as
    // out of date.
    queues->stateVersion = 5; // someone else changed it
    row(1)->loginSwitch()->click();
    ASSERT_TRUE(waitUntil([&] { return state().failure == QueueCommandFailure::conflict; }));
    // The reload that follows brings the PBX's versions.
    ASSERT_TRUE(waitUntil([&] { return state().work->stateVersion == 5 && !state().loading; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(notices(), QStringList{"The queue state changed meanwhile. Check it and try again."});
    // A conflict offers no Retry, unlike a rejected change: the agent is to look at the new state
    // and decide again.
    EXPECT_FALSE(buttonNamed("Retry"));
    shoot("conflict_en");

    // The same click goes through now because the reload brought version 5. The conflict notice
    // gives way to the one about activation.
    row(1)->loginSwitch()->click();
    ASSERT_TRUE(waitUntil(
        [&] { return state().work->runtimeStatus == QueueRuntimeStatus::waitingForActivation; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(notices(), QStringList{"The change takes effect once the PBX finishes activating "
                                     "its configuration."});
    EXPECT_EQ(row(1)->stateLine(), "Waiting for the PBX to confirm");
    shoot("activation_en");
}

TEST_F(QueuesScreenViewTest, NotConfirmedNamesTheQueueWhileItIsListed)
{
    // The command itself is taken, but the runtime reports that the change failed. That differs
    // from a rejected command, after which the login is unchanged, so the text warns that the
    // queue may not ring.
    queues->runtimeScript = {"failed"};
    app->signIn();
    open("pl");
    row(1)->loginSwitch()->click();
    ASSERT_TRUE(waitUntil([&] { return state().failure == QueueCommandFailure::notConfirmed; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(notices(), QStringList{"Centrala nie potwierdziła zmiany w kolejce Support. Kolejka "
                                     "może do Ciebie nie dzwonić."});
    EXPECT_EQ(row(1)->stateLine(), "Centrala nie potwierdziła zmiany");
    shoot("not_confirmed_pl");

    // The same failure for a queue no longer listed speaks of all queues.
    QueueWorkState gone = state();
    gone.failedQueueId = QStringLiteral("q-404");
    // Called directly because the screen itself does not reach this case here. The screen is
    // passed as the parent, and the texts come out in its language, Polish.
    const QList<QWidget *> views = queueNotices(screen, gone, [] {});
    EXPECT_EQ(namesOf(views), QStringList{"Centrala nie potwierdziła zmiany w kolejkach. Kolejki "
                                          "mogą do Ciebie nie dzwonić."});
    // These views were made for this check and are not part of the screen's layout, so they are
    // deleted here rather than left until the window goes.
    qDeleteAll(views);
}

TEST_F(QueuesScreenViewTest, CommandControlsDisabledWhileOfflineOrBusy)
{
    // A third queue without a switch: the list below still has five entries, so a fixed queue adds
    // no control.
    queues->queues.append(FakePbxQueues::queue("q-3", "VIP", "803", true, "fixed"));
    app->signIn();
    open();
    EXPECT_EQ(commandControls(), (QList<bool>{true, true, true, true, true}));

    queues->commandFault = HttpResponse::ofMode(HttpResponse::Mode::hold);
    buttonNamed("Log in to all")->click();
    // Waiting for the held request makes sure the command has reached the PBX before the controls
    // are read.
    ASSERT_TRUE(waitUntil([&] { return app->pbx.server().heldCount() == 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(commandControls(), (QList<bool>{false, false, false, false, false}));
    // The two queues that can change are pending; the fixed one is not.
    EXPECT_EQ(visible<PbxSpinner>().size(), 2);
    // The held command is answered with a proper snapshot, so busy ends without a failure notice
    // that would get in the way below.
    app->pbx.server().releaseHeld(HttpResponse::json(queues->snapshot()));
    ASSERT_TRUE(waitUntil([&] { return !state().busy; }));

    // Unlike a fault on one path, this takes the whole fake PBX away. The next poll, 5 seconds on,
    // finds out.
    app->pbx.down = true;
    app->clock->advance(5s);
    ASSERT_TRUE(waitUntil([&] { return state().problem == QueueWorkProblem::offline; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(notices().value(0),
              "No connection to the PBX. Login and breaks return once it is back.");
    EXPECT_EQ(commandControls(), (QList<bool>{false, false, false, false, false}));
    shoot("offline_en");
    app->pbx.down = false;
    // Polling goes on while offline, so the next interval is enough to bring the controls back,
    // with no action by the agent.
    reload();
    EXPECT_EQ(commandControls(), (QList<bool>{true, true, true, true, true}));
}

TEST_F(QueuesScreenViewTest, TheBreakSheetStartsTheChosenBreakAndCancelSendsNothing)
{
    app->signIn();
    open();
    buttonNamed("Take a break")->click();
    ASSERT_TRUE(waitUntil([&] { return inSheet<PauseSheet>() != nullptr; }));
    // Valid while this sheet is open. Each opening makes a new one, so the pointer is fetched
    // again further down.
    auto *sheetView = inSheet<PauseSheet>();
    // The first reason is chosen from the start, so the sheet can be confirmed without picking
    // one.
    EXPECT_EQ(sheetView->reason(), "r-1");
    EXPECT_EQ(sheetView->rows().size(), 2);
    EXPECT_EQ(sheetView->rows()[0]->accessibleName(), "Lunch, Up to 30 minutes");
    shoot("break_sheet_en");
    sheetView->cancelButton()->click();
    ASSERT_TRUE(waitUntil([&] { return inSheet<PauseSheet>() == nullptr; }));

    // Escape dismisses it too.
    buttonNamed("Take a break")->click();
    ASSERT_TRUE(waitUntil([&] { return inSheet<PauseSheet>() != nullptr; }));
    sheet()->dismiss();
    ASSERT_TRUE(waitUntil([&] { return inSheet<PauseSheet>() == nullptr; }));
    // Counts both closings above: neither the cancel button nor dismissing the sheet sent a pause
    // request.
    EXPECT_TRUE(requestsTo("/api/v1/mobile/queues/pause").isEmpty());

    buttonNamed("Take a break")->click();
    ASSERT_TRUE(waitUntil([&] { return inSheet<PauseSheet>() != nullptr; }));
    sheetView = inSheet<PauseSheet>();
    sheetView->rows()[1]->setFocus();
    // Picking the second reason shows that the request carries the choice and not the default.
    QTest::mouseClick(sheetView->rows()[1], Qt::LeftButton);
    EXPECT_EQ(sheetView->reason(), "r-2");
    sheetView->startButton()->click();
    ASSERT_TRUE(waitUntil([&] { return requestsTo("/api/v1/mobile/queues/pause").size() == 1; }));
    const QJsonObject body = requestsTo("/api/v1/mobile/queues/pause")[0].json().toObject();
    EXPECT_EQ(body["reasonId"], "r-2");
    ASSERT_TRUE(
        waitUntil([&] { return card() && card()->form() == QueueStatusCard::Form::onBreak; }));
    EXPECT_EQ(card()->title(), "Training");
}

TEST_F(QueuesScreenViewTest, WithoutReasonsNoBreakCanBeTaken)
{
    queues->pauseReasons = {};
    app->signIn();
    open();
    // The button stays on the screen but cannot be pressed, as a break here needs a reason.
    EXPECT_FALSE(buttonNamed("Take a break")->isEnabled());
}

TEST_F(QueuesScreenViewTest, MyDayIsFetchedAtEachOpeningAndTriedAgain)
{
    // 3725 seconds of talk read as 1:02:05, and over 12 answered calls they average 310 whole
    // seconds, or 5:10. The 90 seconds of breaks are 1.5 minutes, shown as 2.
    queues->today = FakePbxQueues::figures(12, 2, 3725, 2, 90);
    app->signIn();
    open();
    const auto todayRequests = [&] {
        return requestsTo("/api/v1/mobile/queues/statistics/today").size();
    };
    // The lambda returns void, as ASSERT requires. A failed ASSERT leaves the lambda and not the
    // test around it.
    const auto openDay = [&] {
        PbxListRow *tile = nullptr;
        for (auto *r : visible<PbxListRow>())
            if (r->accessibleName().startsWith("My day"))
                tile = r;
        ASSERT_TRUE(tile);
        QTest::mouseClick(tile, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return inSheet<QueueTodaySheet>() != nullptr; }));
    };
    const auto factRows = [&] {
        QStringList rows;
        // Gives an empty list when no sheet is open, so it can be polled while one is opening or
        // closing.
        if (auto *sheetView = inSheet<QueueTodaySheet>())
            for (const auto &[label, value] : sheetView->facts()->rows())
                rows << label + QStringLiteral(": ") + value;
        return rows;
    };
    openDay();
    ASSERT_TRUE(waitUntil([&] { return factRows().size() == 6; }));
    EXPECT_EQ(factRows(),
              (QStringList{"Answered: 12", "Missed by me: 2", "Total talk time: 1:02:05",
                           "Average call: 5:10", "Average wait before you answered: 0:21",
                           "Breaks: 2, 2 min in total"}));
    shoot("my_day_en");
    buttonNamed("Close")->click();
    ASSERT_TRUE(waitUntil([&] { return inSheet<QueueTodaySheet>() == nullptr; }));
    // The provider has to be gone before the next opening, or the day's figures could be served
    // without a new request. It is let go once the closed sheet is really deleted, hence the flush
    // in each round.
    ASSERT_TRUE(waitUntil([&] {
        flushDeleted();
        return !app->container->exists(queueTodayProvider);
    }));

    queues->todayFault = HttpResponse::error(500, "INTERNAL", "Broken.");
    openDay();
    ASSERT_TRUE(waitUntil([&] { return buttonNamed("Try again") != nullptr; }));
    // One request for each opening. The retry below makes it three, so a failed result is not
    // kept.
    EXPECT_EQ(todayRequests(), 2);
    EXPECT_EQ(namesOf({only<PbxDecisionBanner>()}),
              QStringList{"Your results could not be loaded."});
    queues->todayFault.reset();
    buttonNamed("Try again")->click();
    ASSERT_TRUE(waitUntil([&] { return factRows().size() == 6; }));
    EXPECT_EQ(todayRequests(), 3);
    EXPECT_TRUE(visible<PbxDecisionBanner>().isEmpty());

    // A PBX without figures shows no rows.
    buttonNamed("Close")->click();
    ASSERT_TRUE(waitUntil([&] {
        flushDeleted();
        return !app->container->exists(queueTodayProvider);
    }));
    // The PBX answers normally here but says it has no source for the figures: a notice and no
    // rows, instead of zeros that would look like real results.
    queues->today.insert("sourceAvailable", false);
    openDay();
    ASSERT_TRUE(waitUntil(
        [&] { return notices().contains("The PBX does not report queue results right now."); }));
    EXPECT_TRUE(factRows().isEmpty());
}

TEST_F(QueuesScreenViewTest, LoadingFailedAndNoQueues)
{
    queues->stateFault = HttpResponse::ofMode(HttpResponse::Mode::hold);
    app->signIn();
    // The first load is held and brings no work, so open() must not wait for it.
    open("en", false);
    ASSERT_TRUE(waitUntil([&] { return app->pbx.server().heldCount() == 1; }));
    EXPECT_EQ(only<SkeletonRows>()->rowCount(), 4);
    app->pbx.server().releaseHeld(HttpResponse::error(500, "INTERNAL", "Broken."));
    // An error answer means failed, not offline, and with no earlier work to fall back on it fills
    // the screen with an empty state.
    ASSERT_TRUE(waitUntil([&] { return state().problem == QueueWorkProblem::failed; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(emptyTexts().contains("Queues could not be loaded"));
    PbxButton *again = buttonNamed("Try again");
    ASSERT_TRUE(again);
    shoot("load_failed_en");

    // The fault is cleared and the queues emptied before the click, so the retry succeeds and
    // leads to the other empty state.
    queues->stateFault.reset();
    queues->queues = {};
    again->click();
    ASSERT_TRUE(waitUntil([&] { return state().work.has_value(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(emptyTexts().contains("Number +48 22 100 10 01 is not in any queue"))
        << emptyTexts().join('|').toStdString();
}

TEST_F(QueuesScreenViewTest, PolishScreens)
{
    // The end is less than one polling interval away, so the card's change below comes from a tick
    // and not from a poll.
    queues->wrapUpUntil = FakePbxQueues::wireTime(queues->pbxNow().addSecs(4));
    // 95 seconds is past the 90-second limit, so the mark is checked in Polish as well.
    queues->waiting = {FakePbxQueues::caller("q-2", "600100200", queues->pbxNow().addSecs(-95), 1)};
    app->signIn();
    open("pl");
    EXPECT_EQ(card()->title(), "Po rozmowie");
    EXPECT_EQ(waitedClocks(), QStringList{"1:35 (Czeka długo)"});
    shoot("wrap_up_waiting_pl");
    // Lands exactly on the end: with nothing left the wrap-up is over already, not one tick later.
    app->clock->advance(4s);
    QCoreApplication::processEvents();
    EXPECT_EQ(card()->title(), "Kolejki mogą do Ciebie dzwonić");
    shoot("ready_pl");
    queues->pause = QJsonObject{{"reasonId", "r-1"},
                                {"reasonLabel", "Obiad"},
                                {"since", FakePbxQueues::wireTime(queues->pbxNow())}};
    reload();
    EXPECT_EQ(card()->title(), "Obiad");
    EXPECT_TRUE(buttonNamed("Wracam do pracy"));
    shoot("break_pl");

    // 29 seconds of break is under half a minute and reads as 0 min, the other side of the
    // rounding from the 90 seconds that read as 2.
    queues->today = FakePbxQueues::figures(3, 0, 600, 1, 29);
    for (auto *r : visible<PbxListRow>())
        if (r->accessibleName().startsWith("Moje dziś"))
            QTest::mouseClick(r, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] {
        auto *sheetView = inSheet<QueueTodaySheet>();
        // The sheet appears before its figures do, so its presence and then its six rows are both
        // checked.
        return sheetView && sheetView->facts()->rows().size() == 6;
    }));
    EXPECT_EQ(inSheet<QueueTodaySheet>()->facts()->rows().last().second, "1, razem 0 min");
    shoot("my_day_pl");
}
