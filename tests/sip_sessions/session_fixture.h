/*
 * Lets a test play the remote end of a call in plain SIP text. The constructor hooks fake media
 * and recording handlers into the user agent and only then connects it. Some helpers build the
 * peer's requests and responses, others search what the socket has sent. A CANCEL or a response
 * copies header lines from an earlier message, so that message has to exist first. The SDP reader
 * is set on construction and cleared on destruction.
 */
#pragma once

#include "sip_sessions/fake_media.h"
#include "sip_ua/ua_fixture.h"

#include "platform/webrtc/sdp_session_reader.h"
#include "platform/webrtc/webrtc_media_session.h"
#include "talvenet/event_manager/events.h"
#include "talvenet/rtc_session/rtc_session.h"
#include "talvenet/sdp_reader.h"

#include <memory>
#include <string>
#include <vector>

namespace talvenet::testing {

// A user agent over a scripted socket and the manual clock whose calls use the fake media; it
// records every session's progress and end.
struct SessionFixture : UaFixture
{
    std::shared_ptr<FakeMediaFactory> media = std::make_shared<FakeMediaFactory>();
    // Shared ownership keeps an ended session readable here even after the user agent drops it.
    std::vector<std::shared_ptr<RTCSession>> sessions;
    // One list for all sessions: with two calls the entries interleave and don't tell which call
    // they came from.
    std::vector<std::string> calls; // "progress", "accepted", "confirmed", "ended", "failed"
    // Empty until a call ends or fails; a later end overwrites both this and the cause.
    std::optional<Originator> endOriginator;
    std::optional<ErrorCause> endCause;
    Listener sessionListener;
    int branch = 0;

    explicit SessionFixture(const std::function<void(Settings &)> &adjust = {})
        : UaFixture(false, 60, adjust)
    {
        // The reader, the factory and the handlers are in place before startAndConnect(), so no
        // session can be announced unrecorded.
        setSdpReader(&halvestra::webrtc::readSdpForSessions);
        ua->setMediaSessionFactory(media);
        ua->on<EventNewRTCSession>(listener, [this](const EventNewRTCSession &e) {
            sessions.push_back(e.session);
            RTCSession &s = *e.session;
            s.on<EventCallProgress>(sessionListener,
                                    [this](const auto &) { calls.push_back("progress"); });
            s.on<EventCallAccepted>(sessionListener,
                                    [this](const auto &) { calls.push_back("accepted"); });
            s.on<EventCallConfirmed>(sessionListener,
                                     [this](const auto &) { calls.push_back("confirmed"); });
            s.on<EventCallEnded>(sessionListener, [this](const EventCallEnded &end) {
                calls.push_back("ended");
                endOriginator = end.originator;
                endCause = end.cause;
            });
            s.on<EventCallFailed>(sessionListener, [this](const EventCallFailed &end) {
                calls.push_back("failed");
                endOriginator = end.originator;
                endCause = end.cause;
            });
        });
        startAndConnect();
    }
    // This body runs before the base and the members are destroyed, so the reader is cleared while
    // the user agent still exists.
    ~SessionFixture() { setSdpReader(nullptr); }

    // A request from the peer 2002 in the call "in-1".
    std::string request(const std::string &method, const std::string &toTag = "",
                        const std::string &extra = "", const std::string &body = "", int cseq = 1)
    {
        std::string text = method + " sip:1001@pbx.example.com SIP/2.0\r\n";
        // Each request gets a fresh branch (z9hG4bKs1, then z9hG4bKs2), which makes it a new
        // transaction rather than a retransmission.
        text +=
            "Via: SIP/2.0/WSS proxy.example;branch=z9hG4bKs" + std::to_string(++branch) + "\r\n";
        text += "Max-Forwards: 70\r\n";
        // Without a tag the request opens a call; with the local tag it falls inside the dialog,
        // as Call-ID and the From tag are constant. The caller raises `cseq` for later requests.
        text += "To: <sip:1001@pbx.example.com>" + (toTag.empty() ? "" : ";tag=" + toTag) + "\r\n";
        text += "From: <sip:2002@pbx.example.com>;tag=caller1\r\n";
        text += "Call-ID: in-1\r\n";
        text += "CSeq: " + std::to_string(cseq) + " " + method + "\r\n";
        text += "Contact: <sip:2002@10.0.0.2>\r\n";
        // Inserted as is, so `extra` must be whole header lines, each ending in CRLF.
        text += extra;
        if (!body.empty())
            text += "Content-Type: application/sdp\r\n";
        text += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        return text;
    }

    // The same INVITE again, with its branch (for a CANCEL).
    std::string cancelOf(const std::string &invite, const std::string &extra = "")
    {
        std::string text = "CANCEL sip:1001@pbx.example.com SIP/2.0\r\n";
        // The copied Via carries the INVITE's branch, by which a CANCEL finds its transaction. The
        // CSeq number is fixed at 1, so the INVITE must have been built with the default `cseq`.
        text += lineOf(invite, "Via") + "\r\nMax-Forwards: 70\r\n";
        text += lineOf(invite, "To") + "\r\n" + lineOf(invite, "From") + "\r\n";
        text += "Call-ID: in-1\r\nCSeq: 1 CANCEL\r\n" + extra + "Content-Length: 0\r\n\r\n";
        return text;
    }

    // A response with a body to a request this side sent.
    static std::string answerTo(const std::string &sent, int code, const std::string &reason,
                                const std::string &toTag, const std::string &body,
                                bool contact = true)
    {
        std::string text = "SIP/2.0 " + std::to_string(code) + " " + reason + "\r\n";
        text += lineOf(sent, "Via") + "\r\n" + lineOf(sent, "From") + "\r\n";
        // The tag is appended unconditionally, so `sent` should be a request whose To has no tag
        // yet.
        text += lineOf(sent, "To") + ";tag=" + toTag + "\r\n";
        text += lineOf(sent, "Call-ID") + "\r\n" + lineOf(sent, "CSeq") + "\r\n";
        if (contact)
            text += "Contact: <sip:2002@10.0.0.2>\r\n";
        if (!body.empty())
            text += "Content-Type: application/sdp\r\n";
        text += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        return text;
    }

    // The first lines sent since `from`.
    std::vector<std::string> sentSince(std::size_t from) const
    {
        std::vector<std::string> out;
        // Pass the size of socket->sent noted before the step under test; a `from` at or past the
        // end gives an empty list.
        for (std::size_t i = from; i < socket->sent.size(); ++i)
            out.push_back(firstLine(socket->sent[i]));
        return out;
    }

    // Searches from the newest message back and gives null if none matches. The pointer refers
    // into socket->sent, so copy the text before more is sent.
    const std::string *lastSentStarting(const std::string &prefix) const
    {
        for (auto it = socket->sent.rbegin(); it != socket->sent.rend(); ++it)
            if (it->rfind(prefix, 0) == 0)
                return &*it;
        return nullptr;
    }

    // Counts repeats too, so a retransmitted message adds to the total.
    int countSent(const std::string &prefix) const
    {
        int n = 0;
        for (const std::string &text : socket->sent)
            n += text.rfind(prefix, 0) == 0;
        return n;
    }

    // The newest session, even if it has ended; null before the first is announced.
    std::shared_ptr<RTCSession> session() const
    {
        return sessions.empty() ? nullptr : sessions.back();
    }
};

} // namespace talvenet::testing
