#pragma once

#include "features/chat/chat_enums.h"
#include "features/chat/conversation.h"
#include "features/chat/conversation/timeline_rows.h"

#include <QDateTime>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace halvestra {

class ProviderContainer;

// Where the actions of a bubble open from: the bubble's view and its rectangle on the screen.
struct BubbleAnchor
{
    QWidget *view = nullptr;
    QRect globalRect;
};

// The bubble's anchor; none while it has no size or is not shown.
std::optional<BubbleAnchor> anchorOf(QWidget *bubble);

// What every message row of one list shares.
struct MessageRowSetting
{
    ProviderContainer *container = nullptr;
    std::optional<Conversation> conversation;
    std::optional<QString> myActorId;
    bool desktop = true;
    // The router's visible location, for the thread open in the side panel.
    QString location;
    QDateTime now;
    // Opens the actions of a bubble that is not deleted.
    std::function<void(const TimelineBubble &, const BubbleAnchor &)> onActions;
    // None while the conversation is read-only.
    std::function<void(const Message &, ReactionKind)> onReact;
    // None in a thread's own list.
    std::function<void(const Message &)> onOpenThread;
    std::function<void(const QString &clientMessageId)> onRetry;

    bool inThread() const { return !onOpenThread; }
    bool group() const { return conversation && conversation->kind == ConversationKind::group; }
};

} // namespace halvestra
