/*
 * Handles call transfer in both directions. refer sends a REFER and keeps a ReferSubscriber in
 * _referSubscribers, where _receiveNotify looks it up to pass on the peer's progress reports.
 * _receiveRefer accepts a REFER from the peer, creates a ReferNotifier to report back, and leaves
 * it to listeners to place the new call or decline.
 */
#include "talvenet/rtc_session/rtc_session.h"

#include "talvenet/event_manager/events.h"
#include "talvenet/exceptions.h"
#include "talvenet/grammar/parsed_data.h"
#include "talvenet/incoming_message.h"
#include "talvenet/logger.h"
#include "talvenet/rtc_session/refer_notifier.h"
#include "talvenet/rtc_session/refer_subscriber.h"
#include "talvenet/rtc_session/session_task.h"
#include "talvenet/transactions/replies.h"
#include "talvenet/ua.h"
#include "talvenet/utils.h"

namespace talvenet {

namespace {

bool inDialog(RtcSessionState state)
{
    return state == RtcSessionState::waitingForAck || state == RtcSessionState::confirmed;
}

// The "id" parameter of an Event header, when it is a decimal number.
std::optional<std::int64_t> eventId(const ParsedData &event)
{
    if (!event.params)
        return std::nullopt;
    const GrammarValue *id = event.params->find("id");
    // At most 18 digits are taken, since 999999999999999999 still fits in 64 bits and stoll
    // therefore cannot overflow. An id refused here makes _receiveNotify answer 481.
    if (!id || !id->isString() || id->str().empty() ||
        id->str().find_first_not_of("0123456789") != std::string::npos || id->str().size() > 18)
        return std::nullopt;
    return std::stoll(id->str());
}

} // namespace

// Returns null when the call is not established and throws TypeError for a target that cannot be
// normalized; in both cases no REFER is sent.
std::shared_ptr<ReferSubscriber> RTCSession::refer(const std::string &target, ReferOptions options)
{
    logger().debug("refer()");
    if (!inDialog(_status))
        return nullptr;
    const std::optional<URI> uri = _ua->normalizeTarget(target);
    if (!uri)
        throw TypeError("Invalid target: " + target);

    auto subscriber = std::make_shared<ReferSubscriber>(*this);
    subscriber->sendRefer(*uri, options);
    // Read after sendRefer, and used as the key under which _receiveNotify finds this subscriber.
    const std::int64_t id = subscriber->id().value_or(0);
    _referSubscribers[id] = subscriber;
    // The subscription is over at its first final report, or when the REFER itself failed.
    const std::weak_ptr<RTCSession> weakSelf = weak_from_this();
    const auto forget = [weakSelf, id] {
        if (const auto self = weakSelf.lock())
            self->_referSubscribers.erase(id);
    };
    subscriber->on<EventReferRequestFailed>(m_referListener, [forget](const auto &) { forget(); });
    subscriber->on<EventReferAccepted>(m_referListener, [forget](const auto &) { forget(); });
    subscriber->on<EventReferFailed>(m_referListener, [forget](const auto &) { forget(); });
    return subscriber;
}

void RTCSession::_receiveNotify(const std::shared_ptr<IncomingRequest> &request)
{
    logger().debug("receiveNotify()");
    if (request->event.isNull() || !request->event.isParsedData()) {
        replyOrLog(*request, 400);
        return;
    }
    const ParsedData &event = *request->event.parsedData();
    if (event.event != "refer") {
        replyOrLog(*request, 489);
        return;
    }
    std::shared_ptr<ReferSubscriber> subscriber;
    // An id must match a known subscriber, otherwise the answer is 481. Without an id the NOTIFY
    // is clear only when exactly one subscription exists; with none or two it is answered with
    // 400.
    const bool hasId = event.params && event.params->contains("id");
    if (hasId) {
        if (const std::optional<std::int64_t> id = eventId(event)) {
            const auto found = _referSubscribers.find(*id);
            if (found != _referSubscribers.end())
                subscriber = found->second;
        }
    } else if (_referSubscribers.size() == 1) {
        subscriber = _referSubscribers.begin()->second;
    } else {
        replyOrLog(*request, 400, std::string("Missing event id parameter"));
        return;
    }
    if (!subscriber) {
        replyOrLog(*request, 481, std::string("Subscription does not exist"));
        return;
    }
    // A final report makes the subscriber's handlers erase it from the map. The local shared
    // pointer keeps it alive until this call returns.
    subscriber->receiveNotify(request);
    replyOrLog(*request, 200);
}

// A REFER without a usable Refer-To gets 400, and a scheme other than sip gets 416. Otherwise 202
// goes out before listeners decide, and the outcome follows in notifications.
void RTCSession::_receiveRefer(const std::shared_ptr<IncomingRequest> &request)
{
    logger().debug("receiveRefer()");
    if (request->refer_to.isNull() || !request->refer_to.isNameAddrHeader()) {
        logger().debug("no Refer-To header field present in REFER");
        replyOrLog(*request, 400);
        return;
    }
    const URI referTo = request->refer_to.nameAddrHeader()->uri();
    if (referTo.scheme() != "sip") {
        logger().debug("Refer-To header field points to a non-SIP URI scheme");
        replyOrLog(*request, 416);
        return;
    }
    replyOrLog(*request, 202);

    // Shared by the accept and decline handlers, so it lives as long as a listener keeps the
    // event.
    auto notifier = std::make_shared<ReferNotifier>(*this, request->cseq.value_or(0));
    notifier->notify(100);

    EventCallRefer event;
    event.session = shared_from_this();
    event.aor = std::make_shared<URI>("sip", referTo.user(), referTo.host());
    const std::weak_ptr<RTCSession> weakSelf = weak_from_this();
    // A listener may accept long after the event, so the session and its state are checked again.
    // True means the new call was started, not that it succeeded.
    event.accept = [weakSelf, notifier, referTo](std::function<void(RTCSession &)> initCallback,
                                                 const RTCSessionOptions &given) {
        const std::shared_ptr<RTCSession> self = weakSelf.lock();
        if (!self || !inDialog(self->status()) || !self->userAgent())
            return false;
        auto call = std::make_shared<RTCSession>(self->userAgent());
        // Attached before connect so that the notifier does not miss the new call's first events.
        notifier->follow(*call);
        RTCSessionOptions options = given;
        // Header values inside a URI are percent-encoded: "abc%3Bto-tag%3D1" must become
        // "abc;to-tag=1" before it can serve as a Replaces header.
        if (const auto replaces = referTo.getHeader("Replaces"); replaces && !replaces->empty())
            options.extraHeaders.push_back("Replaces: " + decodeURIComponent(replaces->front()));
        const URI target("sip", referTo.user(), referTo.host());
        startSessionTask(
            call->connect(target.toString(), std::move(options), std::move(initCallback)));
        return true;
    };
    // Sends 603 as the outcome in a notification, because the REFER itself has already been
    // answered with 202.
    event.decline = [notifier] { notifier->notify(603); };
    logger().debug("emit \"refer\"");
    emit(event);
}

} // namespace talvenet
