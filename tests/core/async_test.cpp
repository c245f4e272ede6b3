/*
 * Checks the coroutine helpers: starting a task without awaiting it, cancelling, sleeping, giving
 * way to the event loop, and waiting for a Qt signal. Small coroutines serve as subjects, and each
 * test drives the event loop with runSync() or waitUntil(). Objects a coroutine reaches by pointer
 * or reference live in the test body, so a test has to see the coroutine finish before it returns.
 */
#include "runtime/async/cancel_token.h"
#include "runtime/async/signal_wait.h"
#include "runtime/async/sleep.h"
#include "runtime/async/unawaited.h"

#include "support/run_sync.h"
#include "support/wait_until.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

// Signals with no, one and two arguments, since the wait gives a different kind of result for
// each.
class Emitter : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void nothing();
    void one(int value);
    void two(int value, const QString &text);
};

// Fails either while the caller is still starting the task or later from the event loop, the two
// ways an error can reach the handler.
QCoro::Task<void> throwsAt(bool afterSuspension)
{
    if (afterSuspension)
        co_await sleepFor(1ms);
    throw std::runtime_error("boom");
}

QCoro::Task<void> succeeds(bool *done)
{
    co_await sleepFor(1ms);
    *done = true;
}

TEST(Unawaited, ReportsFailuresBeforeAndAfterTheFirstSuspension)
{
    for (bool after : {false, true}) {
        QString message;
        unawaited(throwsAt(after), [&](std::exception_ptr e) { message = describeError(e); });
        // In the late case the handler runs from the event loop; the flag is printed to tell which
        // round failed.
        EXPECT_TRUE(waitUntil([&] { return !message.isEmpty(); })) << after;
        EXPECT_EQ(message, "boom");
    }
}

TEST(Unawaited, CallsNoHandlerOnSuccess)
{
    bool done = false;
    bool failed = false;
    unawaited(succeeds(&done), [&](std::exception_ptr) { failed = true; });
    EXPECT_TRUE(waitUntil([&] { return done; }));
    EXPECT_FALSE(failed);
}

TEST(CancelToken, RunsCallbacksOnceInOrderAndAtOnceWhenAlreadyCancelled)
{
    CancelToken token;
    // Copies share one state: cancelling the copy is seen through the original.
    CancelToken copy = token;
    std::vector<int> calls;
    token.onCancel([&] { calls.push_back(1); });
    const auto removed = token.onCancel([&] { calls.push_back(99); });
    token.onCancel([&] { calls.push_back(2); });
    token.removeCallback(removed);
    EXPECT_FALSE(copy.isCancelled());
    copy.cancel();
    // The second cancel must not run the callbacks again, so the list stays at 1, 2.
    copy.cancel();
    EXPECT_TRUE(token.isCancelled());
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
    // The token is already cancelled, so the callback runs inside onCancel(), without a turn of
    // the event loop.
    token.onCancel([&] { calls.push_back(3); });
    EXPECT_EQ(calls.back(), 3);
    EXPECT_THROW(token.throwIfCancelled(), CancelledException);
}

TEST(Sleep, WaitsAtLeastTheDuration)
{
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(runSync(sleepFor(30ms)));
    EXPECT_GE(clock.elapsed(), 30);
}

TEST(Sleep, CancelEndsTheSleepEarlyWithFalse)
{
    CancelToken token;
    QTimer::singleShot(10, [token] { token.cancel(); });
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(runSync(sleepFor(10s, token)));
    // The sleep should end after about 10 ms; the wide limit allows for a busy machine and is
    // still well short of 10 s.
    EXPECT_LT(clock.elapsed(), 5000);

    // A token cancelled beforehand has to end the sleep too, though no cancel follows to wake it.
    CancelToken already;
    already.cancel();
    EXPECT_FALSE(runSync(sleepFor(10s, already)));
}

QCoro::Task<std::optional<int>> waitOne(Emitter *emitter, std::chrono::milliseconds timeout)
{
    co_return co_await waitForSignal(emitter, &Emitter::one, timeout);
}

QCoro::Task<void> turnsTwice(QStringList *log)
{
    log->append(QStringLiteral("before"));
    co_await nextTurn();
    log->append(QStringLiteral("after first turn"));
    co_await nextTurn();
    log->append(QStringLiteral("after second turn"));
}

TEST(NextTurn, LetsWorkQueuedMeanwhileRunBeforeItResumes)
{
    QStringList log;
    QObject context;
    QMetaObject::invokeMethod(
        &context, [&] { log.append(QStringLiteral("queued before")); }, Qt::QueuedConnection);
    // The task runs up to its first nextTurn() inside this call, so "before" is logged ahead of
    // the work that was queued earlier.
    unawaited(turnsTwice(&log), ignoreTaskError);
    // Work queued while the task waits runs before the task's next step, not after all of it.
    QMetaObject::invokeMethod(
        &context, [&] { log.append(QStringLiteral("queued while waiting")); },
        Qt::QueuedConnection);
    EXPECT_EQ(log, QStringList{QStringLiteral("before")});
    // Five entries: three from the task and two from the queued calls.
    EXPECT_TRUE(waitUntil([&] { return log.size() == 5; }));
    EXPECT_EQ(log, (QStringList{QStringLiteral("before"), QStringLiteral("queued before"),
                                QStringLiteral("after first turn"),
                                QStringLiteral("queued while waiting"),
                                QStringLiteral("after second turn")}));
}

TEST(WaitForSignal, GivesTheArgumentsOrNothingOnTimeout)
{
    Emitter emitter;
    QTimer::singleShot(5, &emitter, [&] { Q_EMIT emitter.one(7); });
    EXPECT_EQ(runSync(waitOne(&emitter, 5s)), std::optional<int>(7));
    EXPECT_EQ(runSync(waitOne(&emitter, 10ms)), std::nullopt);

    QTimer::singleShot(5, &emitter, [&] { Q_EMIT emitter.two(3, "x"); });
    // The captures live in the closure, not in the coroutine. The temporary closure lasts until
    // the end of the full expression, and runSync() finishes within it.
    auto both = runSync([&]() -> QCoro::Task<std::optional<std::tuple<int, QString>>> {
        co_return co_await waitForSignal(&emitter, &Emitter::two, 5s);
    }());
    ASSERT_TRUE(both);
    EXPECT_EQ(*both, std::make_tuple(3, QString("x")));

    QTimer::singleShot(5, &emitter, [&] { Q_EMIT emitter.nothing(); });
    // With no arguments to return, a filled result is the only sign that the signal came.
    auto none = runSync([&]() -> QCoro::Task<bool> {
        co_return (co_await waitForSignal(&emitter, &Emitter::nothing)).has_value();
    }());
    EXPECT_TRUE(none);
}

TEST(WaitForSignal, EndsEmptyWhenTheSenderIsDestroyed)
{
    auto *emitter = new Emitter;
    QTimer::singleShot(5, [emitter] { delete emitter; });
    // The sender is deleted after 5 ms, so the wait has to end empty instead of hanging on a
    // signal that can no longer come.
    EXPECT_EQ(runSync(waitOne(emitter, -1ms)), std::nullopt);
}

} // namespace

#include "async_test.moc"
