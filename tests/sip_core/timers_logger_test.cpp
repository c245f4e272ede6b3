/*
 * Checks the timer handles on two time sources, and the error text of the logger. While a
 * ManualTimerService exists, setTimeout() and setInterval() use it and time moves only in
 * advance(); without one the timers run on the real event loop. A Timer handle owns its timer, so
 * destroying or replacing the handle cancels it. Callbacks run inside advance() or the event loop,
 * and they may start or cancel timers themselves.
 */
#include "talvenet/logger.h"
#include "talvenet/timers.h"

#include "support/talvenet/live_qobjects.h"
#include "support/talvenet/log_capture.h"
#include "support/talvenet/manual_timer_service.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace talvenet;
using namespace std::chrono_literals;
using talvenet::testing::LiveQObjects;
using talvenet::testing::LogCapture;
using talvenet::testing::ManualTimerService;

TEST(ManualClock, FiresInDueOrderAtTheirTimes)
{
    ManualTimerService clock;
    std::vector<std::pair<std::string, std::int64_t>> fired;
    // The timers are started out of due order on purpose: 32 s, then 0, then 60 s.
    Timer b = setTimeout([&] { fired.push_back({"B", clock.now()}); }, 32000ms);
    Timer d = setTimeout([&] { fired.push_back({"D", clock.now()}); }, 0ms);
    Timer r = setInterval([&] { fired.push_back({"R", clock.now()}); }, 60000ms);
    // A 0 ms timer does not run inside setTimeout(); it needs an advance, even one of zero.
    clock.advance(0);
    EXPECT_EQ(fired, (decltype(fired){{"D", 0}}));
    clock.advance(31999);
    EXPECT_EQ(fired.size(), 1u);
    clock.advance(1);
    // One step from 32 s to 120 s passes two interval ticks. Each callback must see its own due
    // time, 60000 and 120000, not the end of the step.
    clock.advance(120000 - 32000);
    EXPECT_EQ(fired, (decltype(fired){{"D", 0}, {"B", 32000}, {"R", 60000}, {"R", 120000}}));
    EXPECT_FALSE(b.isActive());
    EXPECT_TRUE(r.isActive());
    clearTimeout(r);
    EXPECT_FALSE(r.isActive());
    EXPECT_EQ(clock.pendingCount(), 0u);
}

TEST(ManualClock, HandleCancelsOnDestructionAndReassignment)
{
    ManualTimerService clock;
    // The callbacks add 1, 100 or 1000, so the sum shows which of them ran: exactly 1000 means
    // only the replacement did.
    int fired = 0;
    {
        Timer scoped = setTimeout([&] { ++fired; }, 10ms);
    }
    Timer rearmed = setTimeout([&] { fired += 100; }, 10ms);
    rearmed = setTimeout([&] { fired += 1000; }, 20ms); // replacing cancels the old one
    Timer cleared = setTimeout([&] { ++fired; }, 5ms);
    clearTimeout(cleared);
    clearTimeout(cleared); // twice: no effect
    Timer empty;
    clearTimeout(empty);
    clock.advance(100);
    EXPECT_EQ(fired, 1000);
    clearTimeout(rearmed); // already fired: no effect
}

TEST(ManualClock, CallbackMayCancelAndStartTimers)
{
    ManualTimerService clock;
    std::vector<int> order;
    Timer second;
    Timer chained;
    Timer first = setTimeout(
        [&] {
            order.push_back(1);
            // Both timers are due at 10 ms, so the second is cancelled while the same advance is
            // already firing timers.
            clearTimeout(second);
            // Due at the current time, so it still runs within the same advance(10).
            chained = setTimeout([&] { order.push_back(3); }, 0ms);
        },
        10ms);
    second = setTimeout([&] { order.push_back(2); }, 10ms);
    clock.advance(10);
    EXPECT_EQ(order, (std::vector<int>{1, 3}));
}

TEST(ManualClock, ThrowingCallbackIsLogged)
{
    LogCapture logs;
    ManualTimerService clock;
    Timer t = setTimeout([] { throw std::runtime_error("timer failed"); }, 1ms);
    // The exception must not leave advance(); its text ends up in the log instead.
    clock.advance(1);
    EXPECT_EQ(logs.messages(LogLevel::error), std::vector<std::string>{"timer failed"});
}

TEST(ManualClock, HandleOutlivingTheServiceIsHarmless)
{
    Timer survivor;
    {
        ManualTimerService clock;
        survivor = setTimeout([] {}, 10ms);
    }
    // Once the service is gone the handle reports no timer, and cancelling it does nothing.
    EXPECT_FALSE(survivor.isActive());
    survivor.cancel();
}

TEST(EventLoopTimers, OneShotAndInterval)
{
    int once = 0;
    int repeated = 0;
    Timer a = setTimeout([&] { ++once; }, 0ms);
    Timer b = setInterval([&] { ++repeated; }, 1ms);
    // The real clock is not exact, so the interval is only required to have run at least three
    // times.
    ASSERT_TRUE(waitUntil([&] { return once == 1 && repeated >= 3; }));
    clearTimeout(b);
    const int stopped = repeated;
    // Waiting 5 ms gives a 1 ms interval that was still alive the time to tick again.
    Timer c = setTimeout([&] { ++once; }, 5ms);
    ASSERT_TRUE(waitUntil([&] { return once == 2; }));
    EXPECT_EQ(repeated, stopped);
    EXPECT_FALSE(a.isActive());
}

// Timers cancelled from plain code, and fired ones, free their event-loop timers without an event
// loop returning to a lower level: a long run that keeps re-arming timers must not grow.
TEST(EventLoopTimers, SpentTimersAreFreed)
{
    // Starting a timer also frees the one an earlier test left spent.
    setTimeout([] {}, 60000ms).cancel();
    LiveQObjects objects;
    int fired = 0;
    // Each round leaves one cancelled and one fired timer. If either kind were kept, about 50
    // objects would remain after the loop.
    for (int round = 0; round < 50; ++round) {
        Timer cancelled = setTimeout([] {}, 60000ms);
        Timer firing = setTimeout([&] { ++fired; }, 0ms);
        ASSERT_TRUE(waitUntil([&] { return fired == round + 1; }));
        cancelled.cancel();
    }
    // At most the last fired timer waits for the next call to delete it.
    EXPECT_LE(objects.count(), 1);
    Timer next = setTimeout([] {}, 60000ms);
    // Starting this timer has cleared the last fired one, and cancelling it frees its own, so none
    // is left.
    next.cancel();
    EXPECT_EQ(objects.count(), 0);
}

TEST(Logger, ErrorCarriesItsText)
{
    LogCapture logs;
    logger().error("failed", std::make_exception_ptr(std::runtime_error("cause")));
    ASSERT_EQ(logs.events().size(), 1u);
    // The exception's text is kept apart from the message "failed".
    EXPECT_EQ(logs.events()[0].errorText, "cause");
}
