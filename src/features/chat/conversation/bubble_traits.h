#pragma once

#include "features/chat/conversation/timeline_rows.h"

#include <QString>

#include <optional>

namespace halvestra {

// What decides how one bubble is drawn.
struct BubbleTraits
{
    bool own = false;
    bool deleted = false;
    bool failed = false;
    // Drawn in the own-bubble colours: own, not deleted and not failed.
    bool filled = false;
    // A delivered voice note with its audio file.
    bool voice = false;
    bool pendingVoice = false;
    // Text only: the bubble is as wide as its widest line.
    bool fitText = false;
    // On a phone, one file and nothing else (an image only without a thumbnail): a card.
    bool loneFile = false;
    bool edited = false;
    std::optional<ForwardedFrom> forwarded;
    // On the desktop, this root's thread is open in the side panel.
    bool openInPanel = false;

    bool operator==(const BubbleTraits &) const = default;
};

// `location` is the router's visible location; `inThread` a thread's own list.
BubbleTraits bubbleTraits(const TimelineBubble &bubble, bool desktop, bool inThread,
                          const QString &location);

} // namespace halvestra
