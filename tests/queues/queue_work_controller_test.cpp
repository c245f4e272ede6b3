/*
 * Runs QueueWorkController against a fake PBX, on a clock the tests advance, through polling,
 * commands and changes of session. Answers to loads and commands end up in state(), where pending
 * holds queues awaiting confirmation, failure concerns the last command and problem concerns
 * contact with the PBX. Data and faults are set on the fake before the request that should meet
 * them. runSync waits for a task to end, while waitUntil covers work the controller starts itself.
 */
#include "features/queues/queue_today.h"
#include "features/queues/queue_work_controller.h"
#include "runtime/async/unawaited.h"

#include "support/account_fixture/signed_in_app.h"
#include "support/fake_pbx/fake_pbx_queues.h"
#include "support/run_sync.h"
#include "support/wait_until.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace halvestra;
using namespace std::chrono_literals;

class QueueWorkControllerTest : public ::testing::Test
{
protected:
    SignedInApp app;
    // Built from app, so it must stay declared after it. The fake gets its time from the app's
    // clock, so advancing that clock moves both sides.
    FakePbxQueues queues{app.pbx, [clock = app.clock] { return clock->now(); }};
    QueueWorkController *controller = nullptr;

    // Reading the controller sends no request; the tests count on the first load or poll being
    // request 1.
    void SetUp() override
    {
        queues.queues = {FakePbxQueues::queue("q-1", "Sales", "801", false),
                         FakePbxQueues::queue("q-2", "Support", "802", true, "fixed"),
                         FakePbxQueues::queue("q-3", "Billing", "803", false)};
        queues.pauseReasons = {FakePbxQueues::reason("r-1", "Lunch")};
        app.signIn();
        controller = app.container->read(queueWorkProvider);
    }

    const QueueWorkState &state() const { return controller->state(); }
    int gets() { return int(app.pbx.server().requestsTo("/api/v1/mobile/queues").size()); }
    QList<HttpRequest> commands()
    {
        return app.pbx.server().requestsTo("/api/v1/mobile/queues/commands");
    }
    void loaded()
    {
        runSync(controller->load());
        ASSERT_TRUE(state().work);
    }
    // Waits until the polls asked for have been answered.
    void settle(int expectedGets)
    {
        // The count alone is not enough: the server has seen a request before the controller has
        // taken in its answer.
        ASSERT_TRUE(waitUntil([&] { return gets() == expectedGets && !state().loading; }))
            << gets() << " requests instead of " << expectedGets;
    }
};

// Views share one counter. The first start loads at once and begins the 5 s rhythm, the second
// only raises the count, and polling ends with the last stop.
TEST_F(QueueWorkControllerTest, TwoViewsGiveOnePoll)
{
    controller->startPolling();
    controller->startPolling();
    settle(1); // one load right away for the first view only
    app.clock->advance(5s);
    settle(2);
    app.clock->advance(5s);
    settle(3);

    controller->stopPolling(); // one view still open
    app.clock->advance(5s);
    settle(4);
    controller->stopPolling();
    EXPECT_FALSE(controller->polling());
    app.clock->advance(20s);
    // Gives an unwanted poll the chance to go out; otherwise the old count would match at once.
    QCoreApplication::processEvents();
    settle(4);

    // The counter stays at zero. At -1, the next start would only bring it back to 0 and that view
    // would get no polls.
    controller->stopPolling(); // an extra stop
    EXPECT_EQ(controller->pollCount(), 0);
    controller->startPolling();
    settle(5);
    controller->stopPolling();
}

// An accepted command is not yet confirmed: q-1 and q-3 stay pending through the next load until a
// confirmed snapshot arrives, whereas busy ends with the command itself.
TEST_F(QueueWorkControllerTest, LoginAllKeepsPendingUntilTheRuntimeConfirms)
{
    queues.runtimeScript = {"pending", "pending", "confirmed"};
    loaded();
    runSync(controller->loginAll());
    EXPECT_EQ(state().pending, (QSet<QString>{"q-1", "q-3"})); // the fixed queue is not sent
    EXPECT_FALSE(state().busy);
    ASSERT_EQ(commands().size(), 1);
    EXPECT_EQ(commands()[0].jsonKeys(),
              (QStringList{"kind", "expectedStateVersion", "expectedConfigurationVersion"}));
    EXPECT_EQ(commands()[0].json()["kind"], "login-all");

    runSync(controller->load()); // still pending
    EXPECT_EQ(state().pending.size(), 2);
    runSync(controller->load()); // confirmed
    EXPECT_TRUE(state().pending.isEmpty());
    EXPECT_FALSE(state().failure);
    // q-1 and q-3 are now logged in and the fixed q-2 counts anyway, which makes 3.
    EXPECT_EQ(state().work->activeQueues(), 3);
}

// The load itself succeeds but reports a failed runtime, which ends the pending state.
// failedQueueId stays empty because the command named no single queue.
TEST_F(QueueWorkControllerTest, ARuntimeFailureIsNotConfirmedForAllQueues)
{
    queues.runtimeScript = {"pending", "failed"};
    loaded();
    runSync(controller->loginAll());
    runSync(controller->load());
    EXPECT_EQ(state().failure, QueueCommandFailure::notConfirmed);
    EXPECT_FALSE(state().failedQueueId);
    EXPECT_TRUE(state().pending.isEmpty());

    // A later confirmed snapshot clears it.
    queues.runtimeStatus = "confirmed";
    queues.runtimeScript.clear();
    runSync(controller->load());
    EXPECT_FALSE(state().failure);
}

TEST_F(QueueWorkControllerTest, ARuntimeFailureOfOneQueueNamesIt)
{
    queues.runtimeScript = {"failed"};
    loaded();
    runSync(controller->setQueue(state().work->queues[0], true));
    EXPECT_EQ(state().failure, QueueCommandFailure::notConfirmed);
    EXPECT_EQ(state().failedQueueId, QString("q-1"));
    EXPECT_EQ(commands()[0].jsonKeys(),
              (QStringList{"kind", "queueId", "loggedIn", "expectedStateVersion",
                           "expectedConfigurationVersion"}));
}

// The command carries the version from loaded(), which no longer equals 41. The controller then
// reloads by itself, and that load may still be running when setQueue returns, hence the wait
// below.
TEST_F(QueueWorkControllerTest, AConflictDropsThePendingQueueAndReloads)
{
    loaded();
    queues.stateVersion = 41; // changed at the PBX meanwhile
    runSync(controller->setQueue(state().work->queues[2], true));
    EXPECT_EQ(state().failure, QueueCommandFailure::conflict);
    EXPECT_EQ(state().failedQueueId, QString("q-3"));
    EXPECT_TRUE(state().pending.isEmpty());
    EXPECT_FALSE(state().problem);
    // The reload brings the current state; the conflict stays until the next command.
    ASSERT_TRUE(waitUntil([&] { return state().work->stateVersion == 41; }));
    EXPECT_EQ(state().failure, QueueCommandFailure::conflict);
}

// While busy, both a second command and a load return without a request, so gets() stays at the
// one from loaded().
TEST_F(QueueWorkControllerTest, ACommandWhileABreakCommandRunsSendsNothing)
{
    loaded();
    queues.pauseFault = HttpResponse::ofMode(HttpResponse::Mode::hold);
    // The held request is answered only by the release further down, so runSync would block here.
    // Waiting for heldCount makes sure it has reached the server before the next command is tried.
    unawaited(controller->pause("r-1"), ignoreTaskError);
    ASSERT_TRUE(waitUntil([&] { return app.pbx.server().heldCount() == 1; }));
    EXPECT_TRUE(state().busy);
    EXPECT_TRUE(state().pending.isEmpty()); // a break concerns no queue

    runSync(controller->setQueue(state().work->queues[0], true));
    runSync(controller->load()); // skipped while busy too
    EXPECT_TRUE(commands().isEmpty());
    EXPECT_EQ(gets(), 1);

    queues.pauseFault.reset();
    // The answer to a break command is a whole snapshot, from which the state takes its pause.
    QJsonObject answer = queues.snapshot();
    answer.insert("pause", QJsonObject{{"reasonId", "r-1"},
                                       {"reasonLabel", "Lunch"},
                                       {"since", FakePbxQueues::wireTime(queues.pbxNow())}});
    app.pbx.server().releaseHeld(HttpResponse::json(answer));
    ASSERT_TRUE(waitUntil([&] { return !state().busy; }));
    ASSERT_TRUE(state().work->pause);
    EXPECT_EQ(state().work->pause->reasonLabel, QString("Lunch"));
}

// retry keeps the queue and the wanted login but builds the body afresh, so the versions become 8
// and cfg-2 from the load before it. The old ones would end in a conflict.
TEST_F(QueueWorkControllerTest, RetrySendsTheSameCommandWithTheVersionsHeldNow)
{
    loaded();
    queues.commandFault = HttpResponse::error(500, "QUEUE_RUNTIME_DOWN", "Down.");
    runSync(controller->setQueue(state().work->queues[0], true));
    EXPECT_EQ(state().failure, QueueCommandFailure::rejected);
    EXPECT_EQ(state().failedQueueId, QString("q-1"));
    EXPECT_TRUE(state().pending.isEmpty());

    queues.commandFault.reset();
    queues.stateVersion = 8;
    queues.configurationVersion = "cfg-2";
    runSync(controller->load());
    EXPECT_EQ(state().failure, QueueCommandFailure::rejected); // a snapshot does not clear it
    runSync(controller->retry());
    ASSERT_EQ(commands().size(), 2);
    const QJsonObject body = commands()[1].json().toObject();
    EXPECT_EQ(body["kind"], "set-queue");
    EXPECT_EQ(body["queueId"], "q-1");
    EXPECT_EQ(body["loggedIn"], true);
    EXPECT_EQ(body["expectedStateVersion"], 8);
    EXPECT_EQ(body["expectedConfigurationVersion"], "cfg-2");
    EXPECT_FALSE(state().failure);
}

TEST_F(QueueWorkControllerTest, RetryWithoutACommandLoads)
{
    runSync(controller->retry());
    EXPECT_EQ(gets(), 1);
    EXPECT_TRUE(state().work);
}

// offline stands for no answer and failed for an error answer; a later successful load clears the
// problem. The last snapshot is kept while offline.
TEST_F(QueueWorkControllerTest, NoAnswerMarksOfflineAndKeepsTheSnapshot)
{
    loaded();
    app.pbx.down = true;
    runSync(controller->load());
    EXPECT_EQ(state().problem, QueueWorkProblem::offline);
    EXPECT_TRUE(state().work);
    EXPECT_FALSE(state().loading);

    // An unanswered command sets both fields: failure because it did not go through, problem
    // because the PBX was out of reach.
    runSync(controller->logoutAll());
    EXPECT_EQ(state().failure, QueueCommandFailure::rejected);
    EXPECT_EQ(state().problem, QueueWorkProblem::offline);
    EXPECT_TRUE(state().pending.isEmpty());

    app.pbx.down = false;
    queues.stateFault = HttpResponse::error(500, "INTERNAL", "Broken.");
    runSync(controller->load());
    EXPECT_EQ(state().problem, QueueWorkProblem::failed);
    queues.stateFault.reset();
    runSync(controller->load());
    EXPECT_FALSE(state().problem);
}

// The answer lacks fields that QueueWork::fromJson requires. Contact itself worked, so this counts
// against the command and leaves problem empty.
TEST_F(QueueWorkControllerTest, AnUnreadableAnswerIsARejectedCommand)
{
    loaded();
    queues.commandFault = HttpResponse::json(QJsonObject{{"stateVersion", 2}});
    runSync(controller->loginAll());
    EXPECT_EQ(state().failure, QueueCommandFailure::rejected);
    EXPECT_FALSE(state().problem);
}

// Signing out stops the polls and clears the snapshot but keeps the view count at 1. That count
// restarts polling at sign-in, as the view does not call startPolling again.
TEST_F(QueueWorkControllerTest, ANewSignedInClientPollsAgainAtOnce)
{
    controller->startPolling();
    settle(1);
    app.signOut();
    EXPECT_FALSE(state().work);
    EXPECT_FALSE(controller->polling());
    app.clock->advance(10s);
    settle(1);

    app.signIn();
    // The open view polls the new session without being reopened.
    settle(2);
    EXPECT_TRUE(state().work);
    EXPECT_EQ(controller->pollCount(), 1);
    app.clock->advance(5s);
    settle(3);
    controller->stopPolling();
}

// The session ends while the load is in flight. Storing the late answer would show the previous
// client's queues after signing out.
TEST_F(QueueWorkControllerTest, AnAnswerForAnEndedSessionIsDropped)
{
    queues.stateFault = HttpResponse::ofMode(HttpResponse::Mode::hold);
    unawaited(controller->load(), ignoreTaskError);
    ASSERT_TRUE(waitUntil([&] { return app.pbx.server().heldCount() == 1; }));
    app.signOut();
    app.pbx.server().releaseHeld(HttpResponse::json(queues.snapshot()));
    QCoreApplication::processEvents();
    ASSERT_TRUE(waitUntil([&] { return app.pbx.server().heldCount() == 0; }));
    // When the right outcome is that nothing happens, there is no condition to wait for, so
    // several rounds give a late write time to appear.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_FALSE(state().work);
    EXPECT_FALSE(state().loading);
}

// now() applies the gap between PBX and device time found at the load. With the device at T,
// observedAt is T - 600; 3 s later now() gives T + 3 - 600, which is observedAt + 3.
TEST_F(QueueWorkControllerTest, ClocksRunOnThePbxTime)
{
    EXPECT_EQ(state().now(app.clock->now()), app.clock->now()); // no snapshot yet
    loaded();
    EXPECT_EQ(state().now(app.clock->now()), app.clock->now().addSecs(-600));
    app.clock->advance(3s);
    EXPECT_EQ(state().now(app.clock->now()), app.clock->now().addSecs(-600));
    EXPECT_EQ(state().now(app.clock->now()), state().work->observedAt.addSecs(3));
}

// False covers both nothing loaded yet and a loaded snapshot with an empty list.
TEST_F(QueueWorkControllerTest, HasQueuesOnlyWithAQueue)
{
    EXPECT_FALSE(app.container->read(hasQueuesProvider));
    queues.queues = {};
    loaded();
    EXPECT_FALSE(app.container->read(hasQueuesProvider));
    queues.queues = {FakePbxQueues::queue("q-1", "Sales", "801", false)};
    runSync(controller->load());
    EXPECT_TRUE(app.container->read(hasQueuesProvider));
}

TEST_F(QueueWorkControllerTest, TodayIsFetchedForEachWatcherAndFailuresStay)
{
    queues.today = FakePbxQueues::figures(3, 1, 600, 2, 90);
    const auto todayRequests = [&] {
        return app.pbx.server().requestsTo("/api/v1/mobile/queues/statistics/today").size();
    };
    {
        QObject view;
        std::optional<AsyncValue<std::optional<QueueToday>>> seen;
        app.container->watch(&view, queueTodayProvider,
                             [&](const AsyncValue<std::optional<QueueToday>> &v) { seen = v; });
        ASSERT_TRUE(waitUntil([&] { return seen && seen->hasValue() && !seen->loading; }));
        EXPECT_EQ((*seen->value)->answeredCalls, 3);
    }
    // The provider must be gone before the next watch; otherwise the second view would join the
    // old figures and no new request would meet the fault.
    ASSERT_TRUE(waitUntil([&] { return !app.container->exists(queueTodayProvider); }));

    queues.todayFault = HttpResponse::error(500, "INTERNAL", "Broken.");
    // Lives to the end of the test and so keeps the provider behind the today pointer alive.
    QObject view;
    app.container->watch(&view, queueTodayProvider, [](const auto &) {});
    auto *today = app.container->read(queueTodayProvider);
    ASSERT_TRUE(waitUntil([&] { return today->state().hasError(); }));
    // One request per view so far: the failed one is not repeated until refresh() asks for it.
    EXPECT_EQ(todayRequests(), 2);
    queues.todayFault.reset();
    today->refresh();
    ASSERT_TRUE(waitUntil([&] { return today->state().hasValue() && !today->state().loading; }));
    EXPECT_EQ(todayRequests(), 3);
}
