/*
 * Keeps at most one pending jump as controller state, cleared by the conversation that takes it.
 */
#include "features/chat/conversation/chat_jump.h"

namespace halvestra {

void ChatJump::request(const QString &conversationId, qint64 seq)
{
    setState(PendingJump{conversationId, seq});
}

std::optional<qint64> ChatJump::take(const QString &conversationId)
{
    if (!state() || state()->conversationId != conversationId)
        return std::nullopt;
    // Copied first, because clearing the state drops the seq with it.
    const qint64 seq = state()->seq;
    setState(std::nullopt);
    return seq;
}

const ControllerProvider<ChatJump> chatJumpProvider([](Ref &) {
    return std::make_unique<ChatJump>();
});

} // namespace halvestra
