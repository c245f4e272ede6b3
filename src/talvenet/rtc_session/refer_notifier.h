#pragma once

#include "talvenet/event_manager/event_manager.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace talvenet {

class RTCSession;

// Reports to the peer that sent us a REFER how the call it asked for goes, as NOTIFYs with a
// sipfrag status line in the REFER's dialog.
class ReferNotifier final : public std::enable_shared_from_this<ReferNotifier>
{
public:
    static constexpr int kExpires = 300;

    ReferNotifier(RTCSession &session, std::int64_t id);

    // Sends "SIP/2.0 <code> <reason>" (the standard phrase when none is given); nothing once a
    // NOTIFY of this subscription was refused.
    void notify(int code, std::optional<std::string> reason = std::nullopt);
    bool active() const { return m_active; }
    // Reports the progress, answer or failure of the call placed for the REFER.
    void follow(RTCSession &call);

private:
    std::weak_ptr<RTCSession> _session;
    std::int64_t _id;
    bool m_active = true;
    Listener m_outcomes;
    Listener m_callWatch;
};

} // namespace talvenet
