/*
 * Runs the registration of a user agent as a small state machine. register_ and unregister both go
 * through sendRegister, which wraps each request in a Flight; the Flight listens to the request
 * sender and passes answers, time-outs and transport errors back until the final one.
 * m_registering blocks a second REGISTER while one is open, and m_registered decides whether a
 * change is announced to the user agent. A successful answer starts the refresh timer, which leads
 * back to register_. All requests share one Call-ID and a rising CSeq counter.
 */
#include "talvenet/registrator.h"

#include "talvenet/event_manager/events.h"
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

#include <algorithm>
#include <charconv>

namespace talvenet {

namespace {

// The name-address headers of a Contact value, in order.
std::vector<std::shared_ptr<NameAddrHeader>> contactsOf(const std::string &value)
{
    // A value that does not parse gives an empty list, as any exception is swallowed; callers
    // treat that as no address. Both shapes of the grammar's result are handled: a list of maps
    // and a record with header entries.
    std::vector<std::shared_ptr<NameAddrHeader>> out;
    GrammarValue parsed;
    try {
        parsed = Grammar::parse(value, "Contact");
    } catch (...) {
        return out;
    }
    auto take = [&out](const GrammarValue &entry) {
        if (entry.isNameAddrHeader())
            out.push_back(entry.nameAddrHeader());
    };
    if (parsed.isList()) {
        for (const auto &element : parsed.list())
            if (element.isMap())
                if (const GrammarValue *p = element.map().find("parsed"))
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
    // Reading stops at the first character that is not a digit, so "3600 s" gives 3600. A leading
    // space or plus sign, or a number too large for int, gives 0.
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() ? value : 0;
}

std::string unquoted(std::string text)
{
    // Removes every quote in the text, not just an enclosing pair.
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

// The configuration must already hold a registrar server and a URI, since both optionals are
// dereferenced unchecked. The Call-ID is made once and kept for the life of the object.
Registrator::Registrator(UA *ua)
    : m_ua(ua)
    , m_registrar(*ua->configuration().registrar_server)
    , m_expires(ua->configuration().register_expires)
    , m_callId(createRandomToken(22))
    , m_toUri(*ua->configuration().uri)
    , m_extraHeaders(ua->configuration().register_extra_headers)
{
    const auto &extra = ua->configuration().register_extra_contact_uri_params;
    // The extra parameters go inside the URI, which takes a parse and a rewrite; reg-id and the
    // instance are then appended as text, so they become parameters of the header.
    m_contact = setExtraContactUriParams(ua->contact().toString() + ";+sip.ice",
                                         extra ? *extra : std::map<std::string, QVariant>{});
    m_contact += ";reg-id=1";
    m_contact +=
        ";+sip.instance=\"<urn:uuid:" + ua->configuration().instance_id.value_or("") + ">\"";
}

// One REGISTER or un-REGISTER: what its request sender reports goes to the registrator until the
// final answer. A late time-out or transport error (its transaction lingering after that answer)
// changes nothing.
class Registrator::Flight final : public RequestSenderListener
{
public:
    Flight(Registrator *registrator, bool unregistering, std::function<void(bool)> done)
        : registrator(registrator)
        , unregistering(unregistering)
        , done(std::move(done))
    {}

    void onReceiveResponse(const std::shared_ptr<IncomingResponse> &response) override
    {
        if (!live())
            return;
        // Set before the answer is passed on, because handling it can start a new REGISTER (after
        // a 423) that replaces this flight; later reports to this one are then ignored.
        if (response->status_code.value_or(0) >= 200)
            finished = true;
        if (unregistering)
            registrator->onUnregisterResponse(response, done);
        else
            registrator->onResponse(response);
    }
    void onRequestTimeout() override { fail("Request Timeout", 408); }
    void onTransportError() override { fail("Connection Error", 500); }
    void onAuthenticated(const std::shared_ptr<OutgoingRequest> &) override
    {
        // onResponse drops answers whose CSeq differs from the counter, so the counter has to
        // advance along with the authenticated request.
        if (live())
            ++registrator->m_cseq;
    }

    Registrator *registrator; // cleared when the registrator goes
    const bool unregistering;
    const std::function<void(bool)> done;
    bool finished = false;
    std::shared_ptr<RequestSender> sender;

private:
    bool live() const { return registrator && !finished; }
    // Stands in for a final answer that never came. A failed REGISTER goes the usual failure way;
    // a failed un-REGISTER still ends the registration, but completes with false.
    void fail(const std::string &cause, int code)
    {
        if (!live())
            return;
        finished = true;
        if (!unregistering) {
            registrator->registrationFailure(Answer{code, cause}, cause);
            return;
        }
        registrator->unregistered(std::nullopt, cause);
        if (done)
            done(false);
    }
};

// The flights can outlive this object through other owners; clearing their pointer makes live()
// false, so late reports do not reach it.
Registrator::~Registrator()
{
    for (const auto &flight : {m_register, m_unregister})
        if (flight)
            flight->registrator = nullptr;
}

std::string Registrator::setExtraContactUriParams(const std::string &contact,
                                                  const std::map<std::string, QVariant> &params)
{
    // Text without a readable address is returned unchanged; otherwise only the first address is
    // rewritten and returned.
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

void Registrator::sendRegister(std::chrono::seconds expires, bool unregistering,
                               std::function<void(bool)> done)
{
    const std::string seconds = std::to_string(expires.count());
    std::vector<std::string> headers = m_extraHeaders.value_or(std::vector<std::string>{});
    // The lifetime is sent both as a Contact parameter and as a header. m_contact is kept without
    // it because the value differs per request: 0 when unregistering, m_expires otherwise.
    headers.push_back("Contact: " + m_contact + ";expires=" + seconds);
    headers.push_back("Expires: " + seconds);
    if (!unregistering)
        logger().warning(m_contact);
    // Raised before the request is built, so the first one carries 1 and onResponse can compare
    // answers with the same number.
    ++m_cseq;

    OutgoingRequestParams params;
    params.to_uri = m_toUri;
    params.call_id = m_callId;
    params.cseq = m_cseq;
    auto request =
        std::make_shared<OutgoingRequest>(SipMethod::REGISTER, m_registrar, m_ua, params, headers);

    auto flight = std::make_shared<Flight>(this, unregistering, std::move(done));
    flight->sender = RequestSender::create(m_ua, request, flight);
    // The flight this one replaces may be reporting right now: it stays alive until it returns.
    (unregistering ? m_unregister : m_register) = flight;
    // Set before send(), so that a failure reported from within that call clears the flag and is
    // not overwritten afterwards.
    if (!unregistering)
        m_registering = true;
    flight->sender->send();
}

void Registrator::onResponse(const std::shared_ptr<IncomingResponse> &response)
{
    // Answers to an earlier request, or without a CSeq, must not touch the current state.
    if (!response->cseq || *response->cseq != m_cseq)
        return;
    m_registrationTimer = Timer();
    const int code = int(response->status_code.value_or(0));
    if (code < 200)
        return;
    const std::string reason = response->reason_phrase.value_or("");
    if (code < 300) {
        // Cleared before the Contact checks, so an ignored answer still allows another register_.
        // Such an answer starts no refresh timer.
        m_registering = false;
        if (!response->hasHeader("contact")) {
            logger().debug("no Contact header in response to REGISTER, response ignored");
            return;
        }
        // The answer may list several bindings, so ours is found by the user part of the URI; the
        // first match wins, and the check after the inner loop ends the outer one.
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
        // The expires parameter of our own Contact comes first, then the Expires header, then the
        // lifetime we asked for.
        std::chrono::seconds granted = m_expires;
        if (auto expires = ours->getParam("expires"))
            granted = std::chrono::seconds(intOf(*expires));
        else if (auto header = response->getHeader("expires"))
            granted = std::chrono::seconds(intOf(*header));
        // Refreshed 5 s before the granted expiry, and never sooner than 5 s from now.
        const auto delay = std::max(granted, std::chrono::seconds(10)) - std::chrono::seconds(5);
        m_registrationTimer = setTimeout([this] { onRefreshDue(); }, delay);
        if (auto gruu = ours->getParam("temp-gruu"))
            m_ua->contact().temp_gruu = unquoted(*gruu);
        if (auto gruu = ours->getParam("pub-gruu"))
            m_ua->contact().pub_gruu = unquoted(*gruu);
        // Later refreshes succeed silently; the event marks only the change from unregistered to
        // registered.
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
        // The new lifetime stays in m_expires for later requests: a minimum of 1800 gives 1800,
        // unreadable text gives 10. m_registering must be cleared first, or register_ would return
        // without sending.
        m_expires = std::chrono::seconds(std::max(intOf(*minExpires), 10));
        m_registering = false;
        register_();
        return;
    }
    registrationFailure(Answer{code, reason}, sipErrorCause(code));
}

// Each failure is announced, but the loss of a registration only if there was one. The flags are
// cleared before the matching events, so a listener can call register_ at once. No retry is
// scheduled here.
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
    // If the application listens for the expiry event, renewing is left to it and no REGISTER is
    // sent from here.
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
    // Cleared when the request is sent, not when it is answered, so a second call meanwhile
    // completes at once with true. The unregistered event waits for the outcome.
    m_registered = false;
    m_registrationTimer = Timer();
    sendRegister(std::chrono::seconds::zero(), true, std::move(done));
}

void Registrator::onUnregisterResponse(const std::shared_ptr<IncomingResponse> &response,
                                       const std::function<void(bool)> &done)
{
    const int code = int(response->status_code.value_or(0));
    if (code < 200)
        return;
    const Answer answer{code, response->reason_phrase.value_or("")};
    // Any final answer ends the registration here, a rejection too; that adds a cause, and done
    // still gets true.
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
    // Without an answer the event carries status 0 and an empty reason, with the cause telling
    // what happened.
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
    // Nothing is sent, as the connection is gone. Clearing the flag lets register_ start afresh on
    // the next connection, even if the old request was never answered.
    m_registering = false;
    m_registrationTimer = Timer();
    if (m_registered) {
        m_registered = false;
        m_ua->unregistered(std::nullopt, 0, "");
    }
}

} // namespace talvenet
