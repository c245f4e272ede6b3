/*
 * Checks that an asynchronous value keeps its last result while it is fetched again or fails, that
 * the newest fetch wins, and that mapping a value leaves its loading and error parts alone. A
 * scripted fetch takes the place of real work: every call to it waits on one shared signal, and
 * the test stores an answer under the fetch's number before raising that signal. The controller's
 * state is then read once the event loop has let it settle.
 */
#include "runtime/providers/future_provider.h"

#include "support/wait_until.h"

#include <QCoroSignal>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace halvestra;

namespace {

// A fetch whose answers the test hands out one by one, in the order the fetches started.
class ScriptedFetch : public QObject
{
    Q_OBJECT
public:
    int started = 0;
    QList<std::optional<int>> pendingAnswers; // none: fail

    // All waiting fetches wake on the same signal, and one without a stored answer reads the
    // default of QMap::value, an empty optional, and throws. After answer(1, 2) with two fetches
    // waiting, fetch 1 returns 2 and fetch 0 fails.
    QCoro::Task<int> next()
    {
        const int index = started++;
        co_await qCoro(this, &ScriptedFetch::answered);
        const std::optional<int> answer = answers.value(index);
        if (!answer)
            throw std::runtime_error("refused");
        co_return *answer;
    }
    void answer(int index, std::optional<int> value)
    {
        // Stored before the signal, because the woken fetch looks its answer up.
        answers[index] = value;
        Q_EMIT answered();
    }

Q_SIGNALS:
    void answered();

private:
    QMap<int, std::optional<int>> answers;
};

} // namespace

TEST(FutureController, KeepsTheLastValueThroughReloadsAndFailures)
{
    ScriptedFetch fetch;
    FutureController<int> controller([&fetch] { return fetch.next(); });
    EXPECT_EQ(controller.state(), (AsyncValue<int>{std::nullopt, true, nullptr}));
    fetch.answer(0, 7);
    ASSERT_TRUE(waitUntil([&] { return !controller.state().loading; }));
    EXPECT_EQ(controller.state().value, 7);

    controller.refresh();
    EXPECT_TRUE(controller.state().loading);
    EXPECT_EQ(controller.state().value, 7);
    fetch.answer(1, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return !controller.state().loading; }));
    EXPECT_TRUE(controller.state().hasError());
    EXPECT_EQ(controller.state().value, 7);
    // No automatic retry: nothing is fetched until asked.
    QCoreApplication::processEvents();
    // One fetch from the constructor and one from refresh(); the failure added none.
    EXPECT_EQ(fetch.started, 2);

    controller.refresh();
    fetch.answer(2, 9);
    ASSERT_TRUE(waitUntil([&] { return !controller.state().loading; }));
    EXPECT_EQ(controller.state(), (AsyncValue<int>{9, false, nullptr}));
}

TEST(FutureController, ALaterFetchWinsOverAnEarlierOneStillRunning)
{
    ScriptedFetch fetch;
    FutureController<int> controller([&fetch] { return fetch.next(); });
    controller.refresh();
    EXPECT_EQ(fetch.started, 2);
    // Both answers arrive with the same signal; only the second fetch may write.
    fetch.answer(1, 2);
    // Fetch 0 has no stored answer and throws here, so the winner has to hold against a failure
    // and not against a second value.
    ASSERT_TRUE(waitUntil([&] { return !controller.state().loading; }));
    EXPECT_EQ(controller.state().value, 2);
}

TEST(FutureProvider, RefreshFetchesAgainOnlyWhenTheProviderExists)
{
    ScriptedFetch fetch;
    const FutureProvider<int> numberProvider(
        [&fetch](Ref &) {
            return std::make_unique<FutureController<int>>([&fetch] { return fetch.next(); });
        },
        {true, "number"});
    ProviderContainer container;
    // Nothing has read or watched the provider yet, so there is no controller to refresh and none
    // may be made.
    refreshFuture(container, numberProvider);
    EXPECT_EQ(fetch.started, 0);
    QObject view;
    container.watch(&view, numberProvider, [](const AsyncValue<int> &) {});
    EXPECT_EQ(fetch.started, 1);
    refreshFuture(container, numberProvider);
    EXPECT_EQ(fetch.started, 2);
    // Both fetches end, so no waiting coroutine outlives the test.
    fetch.answer(1, 2);
    EXPECT_TRUE(waitUntil([&] { return !container.read(numberProvider)->state().loading; }));
}

TEST(AsyncValue, MapTurnsOnlyTheValueAndKeepsLoadingAndError)
{
    const auto twice = [](const int &n) { return QString::number(2 * n); };
    EXPECT_EQ((AsyncValue<int>{}).map(twice), (AsyncValue<QString>{}));
    // Two exception_ptr compare equal when they point to the same exception, so both sides of the
    // comparisons share this one.
    const std::exception_ptr down = std::make_exception_ptr(std::runtime_error("down"));
    EXPECT_EQ((AsyncValue<int>{4, true, down}).map(twice), (AsyncValue<QString>{"8", true, down}));
    EXPECT_EQ((AsyncValue<int>{std::nullopt, false, down}).map(twice),
              (AsyncValue<QString>{std::nullopt, false, down}));
}

#include "future_provider_test.moc"
