/*
 * Derives the PBX's time and the command lock from the held state.
 */
#include "features/queues/queue_work_state.h"

namespace halvestra {

QDateTime QueueWorkState::now(const QDateTime &deviceNow) const
{
    if (!work || !receivedAt)
        return deviceNow;
    // Observed 10:00:00, received 9:58:00 and device now 9:58:07 give 10:00:07.
    return work->observedAt.addMSecs(receivedAt->msecsTo(deviceNow));
}

bool QueueWorkState::commandsLocked() const
{
    return problem == QueueWorkProblem::offline || busy;
}

} // namespace halvestra
