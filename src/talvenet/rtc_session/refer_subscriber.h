#pragma once

#include "talvenet/event_manager/event_manager.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace talvenet {

class IncomingRequest;
class RTCSession;
class URI;
struct ReferOptions;

// The implicit subscription of a REFER this side sent: the REFER's own outcome and the peer's
// NOTIFY reports of the call it places become refer events on this object.
class ReferSubscriber final :
    public EventManager,
    public std::enable_shared_from_this<ReferSubscriber>
{
public:
    explicit ReferSubscriber(RTCSession &session);

    // The CSeq number of the REFER, known once it has been handed to the dialog.
    std::optional<std::int64_t> id() const { return _id; }

    // Throws when the session has no dialog to send in.
    void sendRefer(const URI &target, const ReferOptions &options);
    // A NOTIFY of this subscription: its sipfrag status line selects the event.
    void receiveNotify(const std::shared_ptr<IncomingRequest> &request);

private:
    void _requestSucceeded();
    void _requestFailed();

    std::weak_ptr<RTCSession> _session;
    std::optional<std::int64_t> _id;
    Listener m_outcomes;
};

} // namespace talvenet
