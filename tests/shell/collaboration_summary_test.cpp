/*
 * Checks, row by row, how the chat state and the link state are folded into one summary of flags.
 */
#include "features/chat/collaboration_controller.h"
#include "features/chat/collaboration_summary.h"

#include <gtest/gtest.h>

using namespace halvestra;

TEST(CollaborationSummary, FollowsTheStatusAndTheLink)
{
    CollaborationStatus status;
    status.chatEnabled = true;
    status.notice.version = 2;
    struct Case
    {
        const char *name;
        CollaborationState state;
        CollaborationLink link;
        CollaborationSummary summary;
    };
    CollaborationStatus withActor = status;
    withActor.filesEnabled = true;
    withActor.actor = ActorRef{"me", "Me", std::nullopt, ActorKind::person, ActorState::active};
    // The number beside the status is the notice version already accepted. With the notice at
    // version 2, accepting 1 sets the fourth flag and accepting 2 clears it. An empty state leaves
    // the flags false, except the last one, which an unavailable link sets on its own.
    const Case cases[] = {
        {"nothing known", {}, LinkPending{}, {}},
        {"notice not accepted",
         {status, 1},
         LinkPending{},
         {true, true, false, true, false, false}},
        {"notice accepted", {status, 2}, LinkPending{}, {true, true, false, false, false, false}},
        {"own actor and files",
         {withActor, 2},
         LinkReady{},
         {true, true, true, false, true, false}},
        {"link unavailable",
         {},
         LinkUnavailable{LinkFailure::certificateChanged},
         {false, false, false, false, false, true}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(summaryOf(c.state, c.link), c.summary) << c.name;
}
