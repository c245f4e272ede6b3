#pragma once

#include "features/chat/collaboration_link.h"
#include "runtime/providers/provider_container.h"
#include "runtime/providers/value_controller.h"

namespace halvestra {

struct CollaborationState;

// What the router and the shell take from the collaboration state.
struct CollaborationSummary
{
    bool statusKnown = false;
    bool chatEnabled = false;
    bool filesEnabled = false;
    bool noticePending = false;
    bool ownActor = false; // the status names the user's own actor
    bool linkUnavailable = false;
    // Chat can be used: the status is known, chat is on, names the user and no notice waits.
    bool chatUsable() const { return statusKnown && chatEnabled && ownActor && !noticePending; }
    bool operator==(const CollaborationSummary &) const = default;
};
// The summary of the collaboration state and link; it follows them (set() serves tests).
CollaborationSummary summaryOf(const CollaborationState &state, const CollaborationLink &link);
using CollaborationSummaryController = ValueController<CollaborationSummary>;
extern const ControllerProvider<CollaborationSummaryController> collaborationSummaryProvider;

} // namespace halvestra
