/*
 * Turns one outgoing REFER into events for the application. sendRefer() builds the transfer
 * headers, sends the request through the session and routes its answer, or the lack of one, to a
 * success or a failure event. The peer's NOTIFY requests come in through receiveNotify(), where
 * the status code in a readable body picks the event to emit. The session is held only weakly, so
 * a subscriber that outlives its call can no longer send.
 */
#include "talvenet/rtc_session/refer_subscriber.h"

#include "talvenet/event_manager/events.h"
#include "talvenet/event_manager/internal_events.h"
#include "talvenet/exceptions.h"
#include "talvenet/grammar/grammar.h"
#include "talvenet/grammar/parsed_data.h"
#include "talvenet/incoming_message.h"
#include "talvenet/logger.h"
#include "talvenet/outgoing_request.h"
#include "talvenet/rtc_session/rtc_session.h"
#include "talvenet/ua.h"
#include "talvenet/utils.h"

#include <QString>

namespace talvenet {

namespace {

template<typename E>
E reportOf(const std::shared_ptr<IncomingRequest> &notify)
{
    E event;
    event.request = notify;
    return event;
}

} // namespace

// weak_from_this() is empty unless a shared_ptr already owns the session, and with an empty
// pointer sendRefer() throws.
ReferSubscriber::ReferSubscriber(RTCSession &session)
    : _session(session.weak_from_this())
{}

void ReferSubscriber::sendRefer(const URI &target, const ReferOptions &options)
{
    logger().debug("sendRefer()");
    const std::shared_ptr<RTCSession> session = _session.lock();
    if (!session || !session->userAgent())
        throw InvalidStateError(stateName(RtcSessionState::terminated));
    std::vector<std::string> extraHeaders = options.extraHeaders;
    if (options.eventHandlers)
        addAllEventHandlers(*options.eventHandlers);

    // With call_id abc, to_tag 1 and from_tag 2 the value before encoding is
    // abc;to-tag=1;from-tag=2. It sits inside the URI, where a bare ; or = would be read as URI
    // syntax, hence the encoding. The closing > comes last, after this optional part.
    std::string referTo = "Refer-To: <" + target.toString();
    if (options.replaces) {
        const ReplacesDialog &dialog = *options.replaces;
        referTo += "?Replaces=" + encodeURIComponent(dialog.call_id + ";to-tag=" + dialog.to_tag +
                                                     ";from-tag=" + dialog.from_tag);
    }
    extraHeaders.push_back(referTo + ">");
    const std::optional<URI> &own = session->userAgent()->configuration().uri;
    if (own)
        extraHeaders.push_back("Referred-By: <" + own->scheme() + ":" + own->user().value_or("") +
                               "@" + own->host() + ">");
    extraHeaders.push_back("Contact: " + session->contact());

    // The outcome handlers keep this subscriber alive until the REFER has its answer.
    auto handlers = std::make_shared<EventManager>();
    const std::shared_ptr<ReferSubscriber> self = shared_from_this();
    handlers->on<EventOnSuccessResponse>(m_outcomes,
                                         [self](const auto &) { self->_requestSucceeded(); });
    // An error answer, a transport error, a timeout and a dialog error end in the same event, so a
    // listener can't tell them apart.
    handlers->on<EventOnErrorResponse>(m_outcomes,
                                       [self](const auto &) { self->_requestFailed(); });
    handlers->on<EventOnTransportError>(m_outcomes,
                                        [self](const auto &) { self->_requestFailed(); });
    handlers->on<EventOnRequestTimeout>(m_outcomes,
                                        [self](const auto &) { self->_requestFailed(); });
    handlers->on<EventOnDialogError>(m_outcomes, [self](const auto &) { self->_requestFailed(); });
    const std::shared_ptr<OutgoingRequest> request = session->sendRequest(
        SipMethod::REFER, DialogRequestOptions{std::move(extraHeaders), handlers, std::nullopt});
    _id = request->cseq();
}

void ReferSubscriber::receiveNotify(const std::shared_ptr<IncomingRequest> &request)
{
    logger().debug("receiveNotify()");
    if (!request->body || request->body->empty())
        return;
    const std::string body = QString::fromStdString(*request->body).trimmed().toStdString();
    std::optional<std::int64_t> code;
    // A body that fails to parse, by exception or by a value of another kind, leaves the code
    // empty and is dropped below without an event.
    try {
        const GrammarValue status = Grammar::parse(body, "Status_Line");
        if (status.isParsedData())
            code = status.parsedData()->status_code;
    } catch (const std::exception &) {
    }
    if (!code) {
        logger().debug("receiveNotify() | error parsing NOTIFY body: \"" + body + "\"");
        return;
    }
    const std::string text = std::to_string(*code);
    // 100 also lies in the 1xx range, so it is tested first: 100 gives trying, 180 progress, 202
    // accepted, and whatever is left, such as 302 or 486, failed.
    if (test100(text)) {
        emit(reportOf<EventReferTrying>(request));
    } else if (test1XX(text)) {
        emit(reportOf<EventReferProgress>(request));
    } else if (test2XX(text)) {
        emit(reportOf<EventReferAccepted>(request));
    } else {
        emit(reportOf<EventReferFailed>(request));
    }
}

// Concerns the answer to the REFER alone; how the transferred call fares is reported by
// receiveNotify().
void ReferSubscriber::_requestSucceeded()
{
    logger().debug("REFER succeeded");
    logger().debug("emit \"requestSucceeded\"");
    emit(EventReferRequestSucceeded());
}

void ReferSubscriber::_requestFailed()
{
    logger().debug("REFER failed");
    logger().debug("emit \"requestFailed\"");
    emit(EventReferRequestFailed());
}

} // namespace talvenet
