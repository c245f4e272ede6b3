/*
 * Turns the course of a referred call into NOTIFY requests on the session given at construction.
 * follow() listens to the call and passes a status code and phrase for each event to notify(),
 * which builds the headers and the sipfrag body and sends them through the session. A refusal
 * comes back through the handlers and clears m_active, which silences later notifications.
 */
#include "talvenet/rtc_session/refer_notifier.h"

#include "talvenet/constants.h"
#include "talvenet/event_manager/events.h"
#include "talvenet/event_manager/internal_events.h"
#include "talvenet/incoming_message.h"
#include "talvenet/logger.h"
#include "talvenet/rtc_session/rtc_session.h"

namespace talvenet {

ReferNotifier::ReferNotifier(RTCSession &session, std::int64_t id)
    : _session(session.weak_from_this())
    , _id(id)
{}

void ReferNotifier::notify(int code, std::optional<std::string> reason)
{
    logger().debug("notify()");
    if (!m_active)
        return;
    const std::shared_ptr<RTCSession> session = _session.lock();
    if (!session)
        return;
    // A code without a standard phrase gets an empty reason, so the status line ends after the
    // space.
    if (!reason) {
        const std::optional<std::string_view> standard = reasonPhrase(code);
        reason = standard ? std::string(*standard) : std::string();
    }
    // Provisional codes keep the subscription open, final ones end it: 180 gives
    // "active;expires=300", 200 or 486 gives "terminated;reason=noresource".
    const std::string state = code < 200 ? "active;expires=" + std::to_string(kExpires)
                                         : std::string("terminated;reason=noresource");
    std::vector<std::string> extraHeaders{"Event: refer;id=" + std::to_string(_id),
                                          "Subscription-State: " + state,
                                          "Content-Type: message/sipfrag;version=2.0"};
    std::string body = "SIP/2.0 " + std::to_string(code) + " " + *reason;

    auto handlers = std::make_shared<EventManager>();
    // Weak, so these handlers do not keep the notifier alive; an answer that arrives after it is
    // gone changes nothing.
    const std::weak_ptr<ReferNotifier> weakSelf = weak_from_this();
    const auto refused = [weakSelf] {
        if (const auto self = weakSelf.lock())
            self->m_active = false;
    };
    handlers->on<EventOnErrorResponse>(m_outcomes, [refused](const auto &) { refused(); });
    // 408 and 481 answers arrive as dialog errors; they refuse the NOTIFY all the same.
    handlers->on<EventOnDialogError>(m_outcomes, [refused](const auto &) { refused(); });
    // A failed send is logged and goes no further, so it cannot disturb the call event that led
    // here. m_active stays true, so the next event tries again.
    try {
        session->sendRequest(SipMethod::NOTIFY, DialogRequestOptions{std::move(extraHeaders),
                                                                     handlers, std::move(body)});
    } catch (const std::exception &error) {
        logger().error(std::string("NOTIFY not sent: ") + error.what());
    }
}

void ReferNotifier::follow(RTCSession &call)
{
    // The call's handlers keep this notifier alive for as long as the call can report.
    const std::shared_ptr<ReferNotifier> self = shared_from_this();
    // An event without a response or status code sends no NOTIFY, as there is no status line to
    // report.
    const auto report = [self](const std::shared_ptr<IncomingResponse> &response) {
        if (response && response->status_code)
            self->notify(int(*response->status_code), response->reason_phrase);
    };
    call.on<EventCallProgress>(m_callWatch,
                               [report](const EventCallProgress &e) { report(e.response); });
    call.on<EventCallAccepted>(m_callWatch,
                               [report](const EventCallAccepted &e) { report(e.response); });
    // The fallback 500 is a final code, so notify() writes the terminated state for it.
    call.on<EventFailedUnderScore>(m_callWatch, [self](const EventFailedUnderScore &e) {
        // A call that failed here, without a SIP answer, still ends the subscription.
        self->notify(e.cause.status_code.value_or(500), e.cause.reason_phrase);
    });
}

} // namespace talvenet
