#pragma once

#include "talvenet/rtc_session/media_session.h"
#include "talvenet/timers.h"

#include <QObject>

#include <exception>
#include <optional>

namespace talvenet {

// The wait for ICE candidates of one local description: ends once, with the description or an
// error, and tells whoever awaits it.
class GatheringWait final : public QObject
{
    Q_OBJECT
public:
    void succeed(SessionDescription description);
    void fail(std::exception_ptr error);
    bool done() const { return m_done; }
    // The description, or rethrows the failure; only once done.
    SessionDescription take();

    int candidates = 0;
    Timer afterFirstCandidate;
    Timer cap;

Q_SIGNALS:
    void finished();

private:
    void finish();
    bool m_done = false;
    std::optional<SessionDescription> m_description;
    std::exception_ptr m_error;
};

} // namespace talvenet
