/*
 * Settles a wait with the first result it gets, stops both timers and signals finished(); later
 * results are ignored.
 */
#include "talvenet/rtc_session/gathering_wait.h"

namespace talvenet {

void GatheringWait::succeed(SessionDescription description)
{
    if (m_done)
        return;
    m_description = std::move(description);
    finish();
}

void GatheringWait::fail(std::exception_ptr error)
{
    if (m_done)
        return;
    m_error = std::move(error);
    finish();
}

SessionDescription GatheringWait::take()
{
    if (m_error)
        std::rethrow_exception(m_error);
    return *m_description;
}

void GatheringWait::finish()
{
    // Set before the signal, so a slot sees done() as true.
    m_done = true;
    afterFirstCandidate.cancel();
    cap.cancel();
    Q_EMIT finished();
}

} // namespace talvenet
