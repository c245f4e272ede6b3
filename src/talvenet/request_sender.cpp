#include "talvenet/request_sender.h"

#include "talvenet/event_manager/internal_events.h"
#include "talvenet/grammar/parsed_data.h"
#include "talvenet/incoming_message.h"
#include "talvenet/logger.h"
#include "talvenet/outgoing_request.h"
#include "talvenet/transactions/client_transactions.h"
#include "talvenet/user_agent_interface.h"

namespace talvenet {

RequestSender::RequestSender(UserAgentInterface *ua, std::shared_ptr<OutgoingRequest> request,
                             std::shared_ptr<EventManager> eventHandlers)
    : m_ua(ua)
    , m_eventHandlers(std::move(eventHandlers))
    , m_method(request->method())
    , m_request(std::move(request))
{
    if (m_ua->status() == UAStatus::userClosed) {
        // Reported once; sending anyway could later report a response for a failed request.
        m_refused = true;
        m_eventHandlers->emit(EventOnTransportError{});
    }
}

void RequestSender::send()
{
    if (m_refused)
        return;
    auto handlers = std::make_shared<EventManager>();
    handlers->on<EventOnRequestTimeout>(
        m_onTimeout, [this](const EventOnRequestTimeout &event) { m_eventHandlers->emit(event); });
    handlers->on<EventOnTransportError>(
        m_onTransportError,
        [this](const EventOnTransportError &event) { m_eventHandlers->emit(event); });
    handlers->on<EventOnReceiveResponse>(m_onResponse, [this](const EventOnReceiveResponse &event) {
        receiveResponse(event.response);
    });

    SocketTransport *transport = m_ua->transport();
    switch (m_method) {
    case SipMethod::INVITE:
        m_transaction = InviteClientTransaction::create(m_ua, transport, m_request, handlers);
        break;
    case SipMethod::ACK:
        m_transaction = AckClientTransaction::create(m_ua, transport, m_request, handlers);
        break;
    default:
        m_transaction = NonInviteClientTransaction::create(m_ua, transport, m_request, handlers);
        break;
    }
    m_transaction->send();
}

void RequestSender::receiveResponse(const std::shared_ptr<IncomingResponse> &response)
{
    const std::int64_t code = response->status_code.value_or(0);
    auto passOn = [&] { m_eventHandlers->emit(EventOnReceiveResponse{response}); };
    if (code != 401 && code != 407) {
        passOn();
        return;
    }
    const Settings &config = m_ua->configuration();
    if (!config.password && !config.ha1) {
        passOn();
        return;
    }
    const bool proxy = code == 407;
    const GValue parsed = response->parseHeader(proxy ? "proxy-authenticate" : "www-authenticate");
    const ParsedData *challengeData = parsed.isParsedData() ? parsed.parsedData().get() : nullptr;
    if (!challengeData) {
        logger().debug(std::to_string(code) +
                       " with wrong or missing challenge, cannot authenticate");
        passOn();
        return;
    }
    if (m_challenged && (m_staled || challengeData->stale != true)) {
        passOn();
        return;
    }
    if (!m_auth)
        m_auth.emplace(
            Credentials{config.authorization_user, config.password, config.realm, config.ha1});
    Challenge challenge;
    challenge.algorithm = challengeData->algorithm;
    challenge.realm = challengeData->realm;
    challenge.nonce = challengeData->nonce;
    challenge.opaque = challengeData->opaque;
    challenge.stale = challengeData->stale;
    if (!challengeData->qop.empty())
        challenge.qop = challengeData->qop;
    if (!m_auth->authenticate(m_method, challenge, &m_request->ruri(),
                              m_request->body().value_or(std::string()))) {
        passOn();
        return;
    }
    m_challenged = true;
    // Later challenges are answered from the stored HA1; the plain password is dropped.
    m_ua->set("realm", m_auth->realm().value_or(std::string()));
    m_ua->set("ha1", m_auth->ha1());
    if (challenge.stale)
        m_staled = true;

    auto resend = m_request->clone();
    resend->setCseq(resend->cseq() + 1);
    resend->setHeader("cseq", std::to_string(resend->cseq()) + " " +
                                  std::string(SipMethodHelper::getName(m_method)));
    resend->setHeader(proxy ? "proxy-authorization" : "authorization", m_auth->toString());
    m_request = resend;
    m_eventHandlers->emit(EventOnAuthenticated{resend});
    send();
}

} // namespace talvenet
