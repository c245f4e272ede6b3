/*
 * Checks the two clocks behind the app's timers: a manual one that moves only when a test advances
 * it, and the system one that fires from the Qt event loop. Both hand out timer handles that own
 * their timer, so cancelling a handle or letting it go out of scope stops the callbacks.
 */
#include "runtime/clock/app_clock.h"

#include "support/clock/manual_clock.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

using namespace halvestra;
using namespace std::chrono_literals;

TEST(ManualClockTest, TimersFireInDueOrderAtTheirOwnMoments)
{
    ManualClock clock;
    const QDateTime start = clock.now();
    QStringList fired;
    QList<qint64> at;
    AppTimer every5 = clock.periodic(5s, [&] {
        fired << "periodic";
        at << start.msecsTo(clock.now());
    });
    AppTimer once7 = clock.singleShot(7s, [&] {
        fired << "once";
        at << start.msecsTo(clock.now());
    });
    // The periodic timer is due at 5 s and 10 s and the single one at 7 s. One advance fires them
    // in that order, and now() shows each timer's due moment, not the end of the advance.
    clock.advance(12s);
    EXPECT_EQ(fired, (QStringList{"periodic", "once", "periodic"}));
    EXPECT_EQ(at, (QList<qint64>{5000, 7000, 10000}));
    EXPECT_EQ(clock.monotonic(), 12s);
    EXPECT_FALSE(once7.isActive());
    EXPECT_TRUE(every5.isActive());

    every5.cancel();
    clock.advance(20s);
    EXPECT_EQ(fired.size(), 3);
    EXPECT_EQ(clock.activeTimers(), 0);
}

TEST(ManualClockTest, DroppedTimersAndTimersStartedWhileFiring)
{
    ManualClock clock;
    int fired = 0;
    {
        AppTimer dropped = clock.periodic(1s, [&] { ++fired; });
    }
    // Declared outside the callback, because a handle local to it would stop the new timer at
    // once.
    AppTimer chained;
    AppTimer first =
        clock.singleShot(1s, [&] { chained = clock.singleShot(1s, [&] { ++fired; }); });
    // The first timer fires at 1 s and starts the second, due at 2 s, so a single advance has to
    // pick up timers started on the way.
    clock.advance(3s);
    EXPECT_EQ(fired, 1);

    // A timer that cancels itself inside its own callback fires once.
    AppTimer self;
    self = clock.periodic(1s, [&] {
        ++fired;
        self.cancel();
    });
    clock.advance(5s);
    EXPECT_EQ(fired, 2);

    clock.setNow(QDateTime(QDate(2030, 1, 1), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(clock.now().date().year(), 2030);
    // Setting the wall clock leaves the monotonic time alone: 3 s and 5 s of advances make 8 s.
    EXPECT_EQ(clock.monotonic(), 8s);
}

TEST(SystemClockTest, FiresOnTheEventLoopAndStopsWhenCancelled)
{
    SystemClock clock;
    int ticks = 0;
    bool once = false;
    // The callback may name the handle because it first runs from the event loop, after the handle
    // is initialised.
    AppTimer periodic = clock.periodic(5ms, [&] {
        if (++ticks == 3)
            periodic.cancel(); // cancelled from its own callback
    });
    AppTimer single = clock.singleShot(1ms, [&] { once = true; });
    ASSERT_TRUE(waitUntil([&] { return ticks == 3 && once; }));
    EXPECT_FALSE(periodic.isActive());
    EXPECT_FALSE(single.isActive());
    const auto before = clock.monotonic();
    int late = 0;
    {
        AppTimer dropped = clock.singleShot(1ms, [&] { ++late; });
    }
    // The condition is never true; the call just runs the event loop for 30 ms so that a stray
    // tick could show.
    waitUntil([] { return false; }, 30ms);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(late, 0);
    EXPECT_GE(clock.monotonic(), before);
    EXPECT_EQ(clock.now().timeSpec(), Qt::UTC);
}
