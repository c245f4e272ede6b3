#pragma once

#include "talvenet/event_manager/event_manager.h"
#include "talvenet/settings.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace talvenet {

class IncomingRequest;
class RTCSession;

// The options of RTCSession::sendDTMF and DTMF::send; absent values take the defaults.
struct DtmfOptions
{
    std::optional<int> duration;     // ms, 100 by default, kept within 70..6000
    std::optional<int> interToneGap; // ms, 500 by default, at least 50
    std::optional<int> sendInterval; // ms between queued tones; duration + gap by default
    std::vector<std::string> extraHeaders;
    std::shared_ptr<EventManager> eventHandlers;
};

// One DTMF tone of a call: sent by this side (RFC 2833 events or an INFO request) or received
// in an INFO "application/dtmf-relay".
class DTMF final : public EventManager, public std::enable_shared_from_this<DTMF>
{
public:
    DTMF(RTCSession &session, DtmfMode mode);

    // Throws InvalidStateError outside an established call and TypeError for anything but one
    // of 0-9, A-D, R, # and *.
    void send(const std::string &tone, const DtmfOptions &options);
    // Answers 200 and announces the tone the body carries; a body without one is dropped.
    void init_incoming(const std::shared_ptr<IncomingRequest> &request);

    std::optional<std::string> tone;
    int duration = 100;
    int interToneGap = 500;
    const std::shared_ptr<IncomingRequest> &request() const { return _request; }

private:
    std::weak_ptr<RTCSession> _session;
    DtmfMode _mode;
    std::shared_ptr<IncomingRequest> _request;
    std::shared_ptr<EventManager> _eventHandlers;
    Listener m_responses;
};

// A received INFO of another content type than DTMF.
class Info final : public EventManager
{
public:
    explicit Info(RTCSession &session);
    // Answers 200 and announces the request on the session.
    void init_incoming(const std::shared_ptr<IncomingRequest> &request);

private:
    std::weak_ptr<RTCSession> _session;
};

} // namespace talvenet
