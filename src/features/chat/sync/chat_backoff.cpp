/*
 * Computes reconnect waits, with one securely seeded generator shared by the calls of the provided
 * function.
 */
#include "features/chat/sync/chat_backoff.h"

#include <QRandomGenerator>

#include <algorithm>
#include <memory>

namespace halvestra {

std::chrono::milliseconds chatBackoffDelay(int attempt, const RandomBelow &random)
{
    // Attempt 3 gives c = 8: 6400 ms plus 0 to 3199. From attempt 5 on, 32 is capped to 30;
    // negative attempts count as 0.
    const qint64 c = std::min<qint64>(qint64(1) << std::clamp(attempt, 0, 5), 30);
    return std::chrono::milliseconds(c * 800 + random(c * 400));
}

const Provider<ChatBackoff> chatBackoffProvider([](Ref &) -> ChatBackoff {
    auto generator = std::make_shared<QRandomGenerator>(QRandomGenerator::securelySeeded());
    return [generator](int attempt) {
        return chatBackoffDelay(attempt, [&](qint64 bound) { return generator->bounded(bound); });
    };
});

} // namespace halvestra
