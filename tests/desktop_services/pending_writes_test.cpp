/*
 * Checks that settling reports true once no ticket is left, and false when its limit passes first.
 */
#include "runtime/storage/pending_writes.h"

#include "support/run_sync.h"

#include <QTimer>

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

TEST(PendingWrites, SettlingWaitsForTheLastTicketOrTheLimit)
{
    PendingWrites writes;
    EXPECT_TRUE(runSync(writes.settle(std::chrono::milliseconds(0))));

    // The shared pointers let a timer end a ticket by resetting it, at 10 and 20 ms, far inside
    // the 10 s limit.
    auto first = std::make_shared<PendingWrites::Ticket>(writes.begin());
    auto second = std::make_shared<PendingWrites::Ticket>(writes.begin());
    EXPECT_EQ(writes.count(), 2);
    QTimer::singleShot(10, [&] { first.reset(); });
    QTimer::singleShot(20, [&] { second.reset(); });
    EXPECT_TRUE(runSync(writes.settle(std::chrono::seconds(10))));
    EXPECT_EQ(writes.count(), 0);

    // A write that never lands does not hold the caller beyond the limit.
    PendingWrites::Ticket stuck = writes.begin();
    EXPECT_FALSE(runSync(writes.settle(std::chrono::milliseconds(20))));
    // A moved ticket still counts once: the count stays 1.
    PendingWrites::Ticket moved = std::move(stuck);
    EXPECT_EQ(writes.count(), 1);
}

} // namespace
