/*
 * Pins the retry delay: 800 ms doubled per attempt up to 24 s, plus a random part. The random
 * source is a parameter, so returning 0 and bound - 1 yields both ends of the range exactly.
 */
#include "features/chat/sync/chat_backoff.h"

#include <gtest/gtest.h>

using namespace halvestra;
using namespace std::chrono_literals;

TEST(ChatBackoff, DelaysGrowToTheCapWithARandomPartBelowHalfTheBase)
{
    struct Case
    {
        int attempt;
        std::chrono::milliseconds lowest;
        std::chrono::milliseconds highest;
    };
    const QList<Case> cases{
        {0, 800ms, 1199ms},    {1, 1600ms, 2399ms},    {2, 3200ms, 4799ms},
        {3, 6400ms, 9599ms},   {4, 12800ms, 19199ms},  {5, 24000ms, 35999ms},
        {6, 24000ms, 35999ms}, {40, 24000ms, 35999ms}, {-1, 800ms, 1199ms},
    };
    for (const Case &c : cases) {
        qint64 asked = 0;
        const auto lowest = chatBackoffDelay(c.attempt, [&](qint64 bound) {
            asked = bound;
            return qint64(0);
        });
        const auto highest = chatBackoffDelay(c.attempt, [](qint64 bound) { return bound - 1; });
        EXPECT_EQ(lowest, c.lowest) << c.attempt;
        EXPECT_EQ(highest, c.highest) << c.attempt;
        // Recovers the bound from the range: attempt 2 gives 4799 - 3200 + 1 = 1600, half of its
        // 3200 base. Attempt 5 would reach 25600 and is held at 24000.
        EXPECT_EQ(asked, (c.highest - c.lowest).count() + 1) << c.attempt;
    }
}

TEST(ChatBackoff, TheProvidersDelaysStayInTheirRange)
{
    ProviderContainer container;
    const ChatBackoff backoff = container.read(chatBackoffProvider);
    for (int i = 0; i < 200; ++i) {
        const auto delay = backoff(5);
        EXPECT_GE(delay, 24000ms);
        EXPECT_LE(delay, 35999ms);
    }
}
