#pragma once

#include "runtime/providers/controller.h"
#include "runtime/providers/provider_container.h"

#include <QString>

#include <optional>

namespace halvestra {

// A request to open a conversation at one of its messages.
struct PendingJump
{
    QString conversationId;
    qint64 seq = 0;
    bool operator==(const PendingJump &) const = default;
};

// Carries one jump from the place that asks for it (search, mentions) to the conversation that
// serves it; a newer request replaces a pending one.
class ChatJump : public StateController<std::optional<PendingJump>>
{
    Q_OBJECT
public:
    void request(const QString &conversationId, qint64 seq);
    // The pending seq for this conversation, which is then no longer pending; a jump for another
    // conversation stays.
    std::optional<qint64> take(const QString &conversationId);
};

extern const ControllerProvider<ChatJump> chatJumpProvider;

} // namespace halvestra
