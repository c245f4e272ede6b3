#pragma once

#include "sip_sessions/session_fixture.h"

#include "talvenet/event_manager/internal_events.h"

#include "support/run_sync.h"

#include <string>

namespace talvenet::testing {

inline std::string withDirection(std::string sdp, const std::string &direction)
{
    const std::string from = "a=sendrecv\r\n";
    sdp.replace(sdp.find(from), from.size(), "a=" + direction + "\r\n");
    return sdp;
}

// An answered and acknowledged incoming call from 2002; the peer's further requests and the
// answers to ours are built here.
struct ConfirmedCall : SessionFixture
{
    std::string toTag;
    int peerCseq = 1;
    std::vector<std::string> seen; // "hold:local", "hold:remote", "unhold", "sdp", "reinvite"

    explicit ConfirmedCall(const std::function<void(Settings &)> &adjust = {})
        : SessionFixture(adjust)
    {
        deliver(request("INVITE", "", "", FakeMediaSession::sdp("actpass")));
        runSync(session()->answer());
        toTag = session()->dialog()->id.local_tag;
        deliver(request("ACK", toTag));
        RTCSession &s = *session();
        s.on<EventCallHold>(sessionListener, [this](const EventCallHold &e) {
            seen.push_back(e.originator == Originator::local ? "hold:local" : "hold:remote");
        });
        s.on<EventCallUnhold>(sessionListener, [this](const auto &) { seen.push_back("unhold"); });
        s.on<EventSdp>(sessionListener, [this](const auto &) { seen.push_back("sdp"); });
    }

    FakeMediaSession &connection() { return media->last(); }

    // A request of the peer inside the call; returns its CSeq.
    int peer(const std::string &method, const std::string &extra = "", const std::string &body = "")
    {
        deliver(request(method, toTag, extra, body, ++peerCseq));
        return peerCseq;
    }
    void ackPeer(int cseq, const std::string &body = "")
    {
        deliver(request("ACK", toTag, "", body, cseq));
    }

    // The last response this side sent.
    std::string lastResponse() const
    {
        const std::string *found = lastSentStarting("SIP/2.0 ");
        return found ? *found : std::string();
    }

    // The peer's response to a request this side sent in the dialog.
    void answer(const std::string &sent, int code, const std::string &reason,
                const std::string &body = "", const std::string &extra = "")
    {
        std::string text = "SIP/2.0 " + std::to_string(code) + " " + reason + "\r\n";
        text += lineOf(sent, "Via") + "\r\n" + lineOf(sent, "From") + "\r\n";
        text += lineOf(sent, "To") + "\r\n" + lineOf(sent, "Call-ID") + "\r\n";
        text += lineOf(sent, "CSeq") + "\r\nContact: <sip:2002@10.0.0.2>\r\n" + extra;
        if (!body.empty())
            text += "Content-Type: application/sdp\r\n";
        text += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        deliver(text);
    }
};

} // namespace talvenet::testing
