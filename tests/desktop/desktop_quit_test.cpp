#include "app/desktop/desktop_window.h"
#include "runtime/async/unawaited.h"
#include "runtime/storage/pending_writes.h"

#include "support/run_sync.h"
#include "support/wait_until.h"

#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

// Quitting closes the window at once, lets store writes in flight land, then ends the run with
// exit code 0; a write that never lands holds it for no more than the grace period.
class DesktopQuit : public ::testing::Test
{
protected:
    QWidget window;
    std::shared_ptr<PendingWrites> writes = std::make_shared<PendingWrites>();
    std::vector<int> exits;
    int pendingAtExit = -1;
    NativeDesktopWindow desktop{&window, writes, [this](int code) {
                                    exits.push_back(code);
                                    pendingAtExit = writes->count();
                                }};

    void SetUp() override { runSync(prepareDesktopWindow(&window, false)); }
};

TEST_F(DesktopQuit, WaitsForWritesInFlightThenExitsWithZero)
{
    auto write = std::make_shared<PendingWrites::Ticket>(writes->begin());
    unawaited(desktop.quit(), ignoreTaskError);
    EXPECT_FALSE(window.isVisible()); // closed at once: closing is allowed again
    EXPECT_FALSE(WindowService::of(&window)->preventsClose());
    waitUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_TRUE(exits.empty()); // the write is still in flight

    write.reset();
    ASSERT_TRUE(waitUntil([&] { return !exits.empty(); }));
    EXPECT_EQ(exits, std::vector<int>{0});
    EXPECT_EQ(pendingAtExit, 0);
}

TEST_F(DesktopQuit, AStuckWriteHoldsTheExitNoLongerThanTheGrace)
{
    PendingWrites::Ticket stuck = writes->begin();
    unawaited(desktop.quit(), ignoreTaskError);
    ASSERT_TRUE(waitUntil([&] { return !exits.empty(); }, quitWriteGrace * 3));
    EXPECT_EQ(exits, std::vector<int>{0});
    EXPECT_EQ(pendingAtExit, 1);
}

TEST_F(DesktopQuit, WithNothingPendingTheExitIsImmediate)
{
    unawaited(desktop.quit(), ignoreTaskError);
    EXPECT_EQ(exits, std::vector<int>{0});
}

} // namespace
