#pragma once

#include "talvenet/digest_authentication.h"
#include "talvenet/enums.h"
#include "talvenet/event_manager/event_manager.h"

#include <memory>
#include <optional>

namespace talvenet {

class IncomingResponse;
class OutgoingRequest;
class TransactionBase;
class UserAgentInterface;

// Sends one request through a new client transaction and reports its outcome on the creator's
// handlers; answers a 401 or 407 once with a digest (again only for a stale nonce) on a copy with
// the next CSeq.
class RequestSender
{
public:
    // A user agent closed by its user: EventOnTransportError at once, and send() sends nothing.
    RequestSender(UserAgentInterface *ua, std::shared_ptr<OutgoingRequest> request,
                  std::shared_ptr<EventManager> eventHandlers);

    void send();

    const std::shared_ptr<OutgoingRequest> &request() const { return m_request; }
    const std::shared_ptr<TransactionBase> &clientTransaction() const { return m_transaction; }

private:
    void receiveResponse(const std::shared_ptr<IncomingResponse> &response);

    UserAgentInterface *m_ua;
    std::shared_ptr<EventManager> m_eventHandlers;
    SipMethod m_method;
    std::shared_ptr<OutgoingRequest> m_request;
    std::optional<DigestAuthentication> m_auth;
    bool m_challenged = false;
    bool m_staled = false;
    bool m_refused = false;
    std::shared_ptr<TransactionBase> m_transaction;
    Listener m_onResponse;
    Listener m_onTimeout;
    Listener m_onTransportError;
};

} // namespace talvenet
