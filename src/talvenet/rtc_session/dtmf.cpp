/*
 * Sends and receives the DTMF tones of a call and hands other INFO requests to the session. An
 * outgoing tone is checked first, then goes to the media sender or into an INFO request, whose
 * outcome returns through an event manager made for that request. An incoming INFO is answered
 * before its body is read. The session is held weakly throughout: sending without it throws, while
 * receiving without it still answers but announces nothing.
 */
#include "talvenet/rtc_session/dtmf.h"

#include "talvenet/event_manager/events.h"
#include "talvenet/event_manager/internal_events.h"
#include "talvenet/exceptions.h"
#include "talvenet/incoming_message.h"
#include "talvenet/logger.h"
#include "talvenet/rtc_session/rtc_session.h"
#include "talvenet/transactions/replies.h"

#include <regex>

namespace talvenet {

namespace {

// Waiting for the ACK counts as established, so a tone may be sent before the ACK arrives.
bool isEstablished(RtcSessionState state)
{
    return state == RtcSessionState::confirmed || state == RtcSessionState::waitingForAck;
}

// Throws instead of returning null, so the result can be used unchecked; a session that is gone is
// reported as terminated. The returned pointer also keeps the session alive for the length of the
// caller's work.
std::shared_ptr<RTCSession> liveSession(const std::weak_ptr<RTCSession> &session)
{
    std::shared_ptr<RTCSession> live = session.lock();
    if (!live)
        throw InvalidStateError(stateName(RtcSessionState::terminated));
    return live;
}

} // namespace

// The session must already be owned by a shared_ptr here; otherwise the weak pointer stays empty
// and send() throws.
DTMF::DTMF(RTCSession &session, DtmfMode mode)
    : _session(session.weak_from_this())
    , _mode(mode)
{}

void DTMF::send(const std::string &toneText, const DtmfOptions &options)
{
    const std::shared_ptr<RTCSession> session = liveSession(_session);
    if (!isEstablished(session->status()))
        throw InvalidStateError(stateName(session->status()));
    std::vector<std::string> extraHeaders = options.extraHeaders;
    // Never left null, because the error handler below emits on it without a check.
    _eventHandlers =
        options.eventHandlers ? options.eventHandlers : std::make_shared<EventManager>();

    // Exactly one character, upper case for letters: "5" passes, "12" and "a" throw. The fields
    // below are set after this check, so a rejected tone leaves them unchanged.
    static const std::regex validTone("^[0-9A-DR#*]$");
    if (!std::regex_search(toneText, validTone))
        throw TypeError("Invalid tone: " + toneText);
    tone = toneText;
    duration = options.duration.value_or(100);
    interToneGap = options.interToneGap.value_or(500);

    // The media path ends in this block: it sends no INFO and makes no newDTMF announcement, and
    // without a sender nothing is inserted.
    if (_mode == DtmfMode::RFC2833) {
        if (MediaDtmfSender *sender = session->dtmfSender())
            sender->insertDtmf(*tone, duration, interToneGap);
        return;
    }

    extraHeaders.push_back("Content-Type: application/dtmf-relay");
    // Tone 5 with the default duration gives "Signal=5", CRLF, "Duration=100". init_incoming()
    // expects the same order of lines.
    std::string body = "Signal=" + *tone + "\r\nDuration=" + std::to_string(duration);
    // Announced before the INFO is sent; the null request tells this apart from a received tone,
    // which passes its request.
    session->newDTMF(nullptr, *tone, duration);

    // The outcome handlers keep this tone alive until the INFO has its answer.
    auto handlers = std::make_shared<EventManager>();
    const std::shared_ptr<DTMF> self = shared_from_this();
    const std::weak_ptr<RTCSession> weakSession = _session;
    handlers->on<EventOnSuccessResponse>(m_responses, [self](const EventOnSuccessResponse &e) {
        logger().debug("emit \"succeeded\"");
        self->emit(EventSucceeded(e.response));
    });
    // An error answer is emitted on the caller's handlers first, then twice on this tone, as the
    // plain failure and as a call failure with a remote originator. Success goes to this tone's
    // listeners only.
    handlers->on<EventOnErrorResponse>(m_responses, [self](const EventOnErrorResponse &) {
        logger().debug("emit \"failed\"");
        self->_eventHandlers->emit(EventOnFialed());
        self->emit(EventOnFialed());
        EventCallFailed failed;
        failed.originator = Originator::remote;
        self->emit(failed);
    });
    // Timeouts, transport errors and dialog errors concern the whole call, so they go to the
    // session and not to the tone.
    handlers->on<EventOnRequestTimeout>(m_responses, [weakSession](const EventOnRequestTimeout &) {
        if (const auto live = weakSession.lock())
            live->onRequestTimeout();
    });
    handlers->on<EventOnTransportError>(m_responses, [weakSession](const EventOnTransportError &) {
        if (const auto live = weakSession.lock())
            live->onTransportError();
    });
    handlers->on<EventOnDialogError>(m_responses, [weakSession](const EventOnDialogError &) {
        if (const auto live = weakSession.lock())
            live->onDialogError();
    });
    session->sendRequest(SipMethod::INFO,
                         DialogRequestOptions{std::move(extraHeaders), handlers, std::move(body)});
}

void DTMF::init_incoming(const std::shared_ptr<IncomingRequest> &request)
{
    _request = request;
    // Sent before parsing, so a body without a valid tone is answered 200 as well.
    replyOrLog(*request, 200);
    if (request->body && !request->body->empty()) {
        static const std::regex signalLine("^(Signal\\s*?=\\s*?)([0-9A-D#*]{1})(\\s)?.*");
        // Reads at most four digits, so the value cannot exceed 9999 and std::stoi cannot
        // overflow.
        static const std::regex durationLine("^(Duration\\s?=\\s?)([0-9]{1,4})(\\s)?.*");
        const std::string &body = *request->body;
        const std::size_t firstEnd = body.find('\n');
        const std::string first = body.substr(0, firstEnd);
        std::smatch match;
        if (std::regex_search(first, match, signalLine))
            tone = match[2].str();
        // A one-line body keeps the default duration. When the second line has no line end,
        // secondEnd is npos and substr stops at the end of the body: in "Signal=5\r\nDuration=160"
        // firstEnd is 9 and the second line starts at 10.
        if (firstEnd != std::string::npos) {
            const std::size_t secondEnd = body.find('\n', firstEnd + 1);
            const std::string second = body.substr(firstEnd + 1, secondEnd - firstEnd - 1);
            if (std::regex_search(second, match, durationLine))
                duration = std::stoi(match[2].str());
        }
    }
    if (!tone) {
        logger().debug("invalid INFO DTMF received, discarded");
        return;
    }
    if (const auto session = _session.lock())
        session->newDTMF(request, *tone, duration);
}

Info::Info(RTCSession &session)
    : _session(session.weak_from_this())
{}

void Info::init_incoming(const std::shared_ptr<IncomingRequest> &request)
{
    replyOrLog(*request, 200);
    if (const auto session = _session.lock())
        session->newInfo(request);
}

} // namespace talvenet
