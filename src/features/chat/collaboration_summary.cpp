/*
 * Reduces the collaboration state and link to a few flags and recomputes them whenever either
 * source changes. Each update reads both sources afresh, so the flags do not depend on which one
 * changed.
 */
#include "features/chat/collaboration_summary.h"

#include "features/chat/collaboration_controller.h"
#include "features/chat/collaboration_link_controller.h"

namespace halvestra {

CollaborationSummary summaryOf(const CollaborationState &state, const CollaborationLink &link)
{
    CollaborationSummary summary;
    // While the status is unknown, the flags taken from it stay false, noticePending included, so
    // statusKnown has to be checked with them.
    if (const auto &status = state.status) {
        summary.statusKnown = true;
        summary.chatEnabled = status->chatEnabled;
        summary.filesEnabled = status->filesEnabled;
        // With notice version 3, an accepted version of 2 leaves the notice pending; 3 or higher
        // does not.
        summary.noticePending = state.acceptedNoticeVersion < status->notice.version;
        summary.ownActor = status->actor.has_value();
    }
    summary.linkUnavailable = std::holds_alternative<LinkUnavailable>(link);
    return summary;
}

const ControllerProvider<CollaborationSummaryController> collaborationSummaryProvider([](Ref &ref) {
    ProviderContainer &container = ref.container();
    auto controller = std::make_unique<CollaborationSummaryController>();
    CollaborationSummaryController *summary = controller.get();
    const auto follow = [&container, summary] {
        summary->set(summaryOf(container.read(collaborationProvider)->state(),
                               container.read(collaborationLinkProvider)->state()));
    };
    container.watch(summary, collaborationProvider,
                    [follow](const CollaborationState &) { follow(); });
    container.watch(summary, collaborationLinkProvider,
                    [follow](const CollaborationLink &) { follow(); });
    // Sets the first value now, without waiting for either source to change.
    follow();
    return controller;
});
} // namespace halvestra
