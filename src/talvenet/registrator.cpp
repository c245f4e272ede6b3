#include "talvenet/registrator.h"

#include "talvenet/event_manager/events.h"
#include "talvenet/event_manager/internal_events.h"
#include "talvenet/grammar/grammar.h"
#include "talvenet/grammar/parsed_data.h"
#include "talvenet/grammar/value.h"
#include "talvenet/incoming_message.h"
#include "talvenet/logger.h"
#include "talvenet/name_addr_header.h"
#include "talvenet/outgoing_request.h"
#include "talvenet/request_sender.h"
#include "talvenet/ua.h"
#include "talvenet/utils.h"

#include <charconv>

namespace talvenet {

namespace {

// The name-address headers of a Contact value, in order.
std::vector<std::shared_ptr<NameAddrHeader>> contactsOf(const std::string &value)
{
    std::vector<std::shared_ptr<NameAddrHeader>> out;
    GValue parsed;
    try {
        parsed = Grammar::parse(value, "Contact");
    } catch (...) {
        return out;
    }
    auto take = [&out](const GValue &entry) {
        if (entry.isNameAddrHeader())
            out.push_back(entry.nameAddrHeader());
    };
    if (parsed.isList()) {
        for (const auto &element : parsed.list())
            if (element.isMap())
                if (const GValue *p = element.map().find("parsed"))
                    take(*p);
    } else if (parsed.isParsedData()) {
        for (const auto &entry : parsed.parsedData()->header_entries)
            take(entry.parsed);
    }
    return out;
}

// An integer read from text; 0 when it is not a number.
int intOf(const std::string &text)
{
    int value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() ? value : 0;
}

std::string unquoted(std::string text)
{
    std::erase(text, '"');
    return text;
}

std::string variantText(const QVariant &value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? "true" : "false";
    return value.toString().toStdString();
}

} // namespace

Registrator::Registrator(UA *ua)
    : m_ua(ua)
    , m_registrar(*ua->configuration().registrar_server_uri)
    , m_expires(ua->configuration().register_expires.value_or(600))
    , m_callId(createRandomToken(22))
    , m_toUri(*ua->configuration().uri)
    , m_extraHeaders(ua->configuration().register_extra_headers)
{
    const auto &extra = ua->configuration().register_extra_contact_uri_params;
    m_contact = setExtraContactUriParams(ua->contact().toString() + ";+sip.ice",
                                         extra ? *extra : std::map<std::string, QVariant>{});
    m_contact += ";reg-id=1";
    m_contact +=
        ";+sip.instance=\"<urn:uuid:" + ua->configuration().instance_id.value_or("") + ">\"";
}

Registrator::~Registrator() = default;

std::string Registrator::setExtraContactUriParams(const std::string &contact,
                                                  const std::map<std::string, QVariant> &params)
{
    const auto headers = contactsOf(contact);
    if (headers.empty())
        return contact;
    NameAddrHeader header = *headers.front();
    for (const auto &[key, value] : params)
        header.uri().setParam(asciiLower(key), variantText(value));
    return header.toString();
}

void Registrator::register_()
{
    if (m_registering) {
        logger().debug("Register request in progress...");
        return;
    }
    sendRegister(m_expires, false, {});
}

void Registrator::sendRegister(int expires, bool unregistering, std::function<void(bool)> done)
{
    std::vector<std::string> headers = m_extraHeaders.value_or(std::vector<std::string>{});
    headers.push_back("Contact: " + m_contact + ";expires=" + std::to_string(expires));
    headers.push_back("Expires: " + std::to_string(expires));
    if (!unregistering)
        logger().warning(m_contact);
    ++m_cseq;

    OutgoingRequestParams params;
    params.to_uri = m_toUri;
    params.call_id = m_callId;
    params.cseq = m_cseq;
    auto request =
        std::make_shared<OutgoingRequest>(SipMethod::REGISTER, m_registrar, m_ua, params, headers);

    // Senders retired before the previous one have finished reporting.
    if (m_retired.size() > 1)
        m_retired.erase(m_retired.begin(), m_retired.end() - 1);
    auto flight = std::make_unique<Flight>();
    std::weak_ptr<char> alive = m_alive;
    auto &handlers = *flight->handlers;
    // A late transport error or time-out of a REGISTER that already has its final answer (its
    // transaction lingering in the completed state) changes nothing.
    Flight *self = flight.get();
    auto live = [alive, self] { return !alive.expired() && !self->finished; };
    auto finalAnswer = [self](const IncomingResponse &response) {
        if (response.status_code.value_or(0) >= 200)
            self->finished = true;
    };
    handlers.on<EventOnAuthenticated>(flight->listener, [this, live](const auto &) {
        if (live())
            ++m_cseq;
    });
    if (!unregistering) {
        handlers.on<EventOnRequestTimeout>(flight->listener, [this, live, self](const auto &) {
            if (!live())
                return;
            self->finished = true;
            registrationFailure(Answer{408, "Request Timeout"}, "Request Timeout");
        });
        handlers.on<EventOnTransportError>(flight->listener, [this, live, self](const auto &) {
            if (!live())
                return;
            self->finished = true;
            registrationFailure(Answer{500, "Connection Error"}, "Connection Error");
        });
        handlers.on<EventOnReceiveResponse>(flight->listener,
                                            [this, live, finalAnswer](const auto &event) {
                                                if (!live())
                                                    return;
                                                finalAnswer(*event.response);
                                                onResponse(event.response);
                                            });
    } else {
        handlers.on<EventOnRequestTimeout>(
            flight->listener, [this, live, self, done](const auto &) {
                if (!live())
                    return;
                self->finished = true;
                unregistered(std::nullopt, std::string("Request Timeout"));
                if (done)
                    done(false);
            });
        handlers.on<EventOnTransportError>(
            flight->listener, [this, live, self, done](const auto &) {
                if (!live())
                    return;
                self->finished = true;
                unregistered(std::nullopt, std::string("Connection Error"));
                if (done)
                    done(false);
            });
        handlers.on<EventOnReceiveResponse>(flight->listener,
                                            [this, live, finalAnswer, done](const auto &event) {
                                                if (!live())
                                                    return;
                                                finalAnswer(*event.response);
                                                onUnregisterResponse(event.response, done);
                                            });
    }
    flight->sender = std::make_unique<RequestSender>(m_ua, request, flight->handlers);
    RequestSender *sender = flight->sender.get();
    // The previous flight may be reporting right now; keep it until this one replaces it.
    std::unique_ptr<Flight> previous =
        std::exchange(unregistering ? m_unregister : m_register, std::move(flight));
    // A retired sender may be the one whose report led here, so it is kept a little longer.
    if (!unregistering)
        m_registering = true;
    sender->send();
    if (previous)
        m_retired.push_back(std::move(previous));
}

void Registrator::onResponse(const std::shared_ptr<IncomingResponse> &response)
{
    if (!response->cseq || *response->cseq != m_cseq)
        return;
    m_registrationTimer = Timer();
    const int code = int(response->status_code.value_or(0));
    if (code < 200)
        return;
    const std::string reason = response->reason_phrase.value_or("");
    if (code < 300) {
        m_registering = false;
        if (!response->hasHeader("contact")) {
            logger().debug("no Contact header in response to REGISTER, response ignored");
            return;
        }
        std::shared_ptr<NameAddrHeader> ours;
        const auto ownUser = m_ua->contact().uri->user();
        for (const auto &value : response->getHeaders("contact")) {
            for (const auto &contact : contactsOf(value)) {
                if (contact->uri().user() == ownUser) {
                    ours = contact;
                    break;
                }
            }
            if (ours)
                break;
        }
        if (!ours) {
            logger().debug("no Contact header pointing to us, response ignored");
            return;
        }
        int granted = m_expires;
        if (auto expires = ours->getParam("expires"))
            granted = intOf(*expires);
        else if (auto header = response->getHeader("expires"))
            granted = intOf(*header);
        const std::int64_t delay = std::int64_t(granted < 10 ? 10 : granted) * 1000 - 5000;
        std::weak_ptr<char> alive = m_alive;
        m_registrationTimer = setTimeout(
            [this, alive] {
                if (!alive.expired())
                    onRefreshDue();
            },
            delay);
        if (auto gruu = ours->getParam("temp-gruu"))
            m_ua->contact().temp_gruu = unquoted(*gruu);
        if (auto gruu = ours->getParam("pub-gruu"))
            m_ua->contact().pub_gruu = unquoted(*gruu);
        if (!m_registered) {
            m_registered = true;
            m_ua->registered(code, reason);
        }
        return;
    }
    if (code == 423) {
        const auto minExpires = response->getHeader("min-expires");
        if (!minExpires) {
            logger().debug("423 response received for REGISTER without Min-Expires");
            registrationFailure(Answer{code, reason}, "SIP Failure Code");
            return;
        }
        m_expires = std::max(intOf(*minExpires), 10);
        m_registering = false;
        register_();
        return;
    }
    registrationFailure(Answer{code, reason}, sipErrorCause(code));
}

void Registrator::registrationFailure(const Answer &answer, const std::string &cause)
{
    m_registering = false;
    m_ua->registrationFailed(answer.status_code, answer.reason_phrase);
    if (m_registered) {
        m_registered = false;
        m_ua->unregistered(cause, answer.status_code, answer.reason_phrase);
    }
}

void Registrator::onRefreshDue()
{
    m_registrationTimer = Timer();
    if (m_ua->hasListeners<EventRegistrationExpiring>())
        m_ua->emit(EventRegistrationExpiring());
    else
        register_();
}

void Registrator::unregister(std::function<void(bool)> done)
{
    if (!m_registered) {
        logger().debug("already unregistered");
        if (done)
            done(true);
        return;
    }
    m_registered = false;
    m_registrationTimer = Timer();
    sendRegister(0, true, std::move(done));
}

void Registrator::onUnregisterResponse(const std::shared_ptr<IncomingResponse> &response,
                                       const std::function<void(bool)> &done)
{
    const int code = int(response->status_code.value_or(0));
    if (code < 200)
        return;
    const Answer answer{code, response->reason_phrase.value_or("")};
    if (code < 300)
        unregistered(answer, std::nullopt);
    else
        unregistered(answer, sipErrorCause(code));
    if (done)
        done(true);
}

void Registrator::unregistered(const std::optional<Answer> &answer,
                               const std::optional<std::string> &cause)
{
    m_registering = false;
    m_registered = false;
    m_ua->unregistered(cause, answer ? answer->status_code : std::optional<int>(0),
                       answer ? answer->reason_phrase : std::string());
}

void Registrator::close()
{
    if (m_registered)
        unregister();
}

void Registrator::onTransportClosed()
{
    m_registering = false;
    m_registrationTimer = Timer();
    if (m_registered) {
        m_registered = false;
        m_ua->unregistered(std::nullopt, 0, "");
    }
}

} // namespace talvenet
