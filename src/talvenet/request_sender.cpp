/*
 * Carries one SIP request through a client transaction chosen by its method and hands the outcome
 * to a weakly held listener. The transaction calls back into this object: timeouts and transport
 * errors go straight on, while a 401 or 407 can become a second request with digest credentials
 * that takes the same path through send(). m_request and m_transaction are replaced on each
 * resend, and m_challenged and m_staled decide whether a further challenge is still answered.
 */
#include "talvenet/request_sender.h"

#include "talvenet/grammar/parsed_data.h"
#include "talvenet/incoming_message.h"
#include "talvenet/logger.h"
#include "talvenet/outgoing_request.h"
#include "talvenet/transactions/client_transactions.h"
#include "talvenet/user_agent_interface.h"

namespace talvenet {

std::shared_ptr<RequestSender> RequestSender::create(UserAgentInterface *ua,
                                                     std::shared_ptr<OutgoingRequest> request,
                                                     std::weak_ptr<RequestSenderListener> listener)
{
    return std::shared_ptr<RequestSender>(
        new RequestSender(ua, std::move(request), std::move(listener)));
}

// Members initialise in declaration order, so m_method must stay declared before m_request: it
// reads the request before the pointer is moved away.
RequestSender::RequestSender(UserAgentInterface *ua, std::shared_ptr<OutgoingRequest> request,
                             std::weak_ptr<RequestSenderListener> listener)
    : m_ua(ua)
    , m_listener(std::move(listener))
    , m_method(request->method())
    , m_request(std::move(request))
{
    if (m_ua->status() == UAStatus::userClosed) {
        // Reported once; sending anyway could later report a response for a failed request.
        m_refused = true;
        // Runs inside create(), so the listener hears this before the caller has the returned
        // pointer.
        report([](RequestSenderListener &listener) { listener.onTransportError(); });
    }
}

void RequestSender::send()
{
    if (m_refused)
        return;
    SocketTransport *transport = m_ua->transport();
    // Needs a shared_ptr owner already in place, which create() and the private constructor
    // ensure.
    const std::weak_ptr<ClientTransactionListener> self = shared_from_this();
    switch (m_method) {
    case SipMethod::INVITE:
        m_transaction = InviteClientTransaction::create(m_ua, transport, m_request, self);
        break;
    case SipMethod::ACK:
        m_transaction = AckClientTransaction::create(m_ua, transport, m_request, self);
        break;
    default:
        m_transaction = NonInviteClientTransaction::create(m_ua, transport, m_request, self);
        break;
    }
    // The transaction is stored first, so a callback made during this call already finds it
    // through clientTransaction().
    m_transaction->send();
}

void RequestSender::onRequestTimeout()
{
    report([](RequestSenderListener &listener) { listener.onRequestTimeout(); });
}

void RequestSender::onTransportError()
{
    report([](RequestSenderListener &listener) { listener.onTransportError(); });
}

void RequestSender::onReceiveResponse(const std::shared_ptr<IncomingResponse> &response)
{
    // A response without a status code counts as 0 and is passed on like an ordinary one.
    const std::int64_t code = response->status_code.value_or(0);
    auto passOn = [&] {
        report([&](RequestSenderListener &listener) { listener.onReceiveResponse(response); });
    };
    if (code != 401 && code != 407) {
        passOn();
        return;
    }
    const Configuration &config = m_ua->configuration();
    if (!config.password && !config.ha1) {
        passOn();
        return;
    }
    // The pair of headers must match: 407 reads proxy-authenticate and answers in
    // proxy-authorization, 401 uses www-authenticate and authorization.
    const bool proxy = code == 407;
    const GrammarValue parsed =
        response->parseHeader(proxy ? "proxy-authenticate" : "www-authenticate");
    const ParsedData *challengeData = parsed.isParsedData() ? parsed.parsedData().get() : nullptr;
    if (!challengeData) {
        logger().debug(std::to_string(code) +
                       " with wrong or missing challenge, cannot authenticate");
        passOn();
        return;
    }
    // A second challenge is answered only if it says stale and none did before. Example: a 401 is
    // answered, a 401 with stale=true is answered again, and a third 401 reaches the listener.
    if (m_challenged && (m_staled || challengeData->stale != true)) {
        passOn();
        return;
    }
    if (!m_auth)
        m_auth.emplace(
            Credentials{config.authorization_user, config.password, config.realm, config.ha1});
    const Challenge challenge = challengeFrom(*challengeData);
    // When no digest can be made, the listener gets the challenge itself as the final response. A
    // request without a body is digested as an empty one.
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

    // Works on a clone, so the request held by the earlier transaction keeps its CSeq. The number
    // and the header text are set separately and must agree: after 4 INVITE both say 5.
    auto resend = m_request->clone();
    resend->setCseq(resend->cseq() + 1);
    resend->setHeader("cseq", std::to_string(resend->cseq()) + " " +
                                  std::string(SipMethodHelper::getName(m_method)));
    resend->setHeader(proxy ? "proxy-authorization" : "authorization", m_auth->toString());
    m_request = resend;
    // The listener may drop this sender while it hears of the resend.
    const auto keep = shared_from_this();
    report([&](RequestSenderListener &listener) { listener.onAuthenticated(resend); });
    send();
}

} // namespace talvenet
