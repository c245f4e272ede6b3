#pragma once

#include "talvenet/digest_authentication.h"
#include "talvenet/enums.h"
#include "talvenet/transactions/client_transaction_listener.h"

#include <memory>
#include <optional>

namespace talvenet {

class IncomingResponse;
class OutgoingRequest;
class TransactionBase;
class UserAgentInterface;

// What a request sender reports to its creator (the registrator, a dialog request sender, a call
// session's initial INVITE). Each call is made with the listener kept alive; a listener that is
// gone is skipped.
class RequestSenderListener
{
public:
    // Every response of the current transaction, except a 401 or 407 answered by a resend.
    virtual void onReceiveResponse(const std::shared_ptr<IncomingResponse> &response) = 0;
    virtual void onRequestTimeout() = 0;
    virtual void onTransportError() = 0;
    // A resend with credentials (and the next CSeq) was built; called just before it is sent.
    virtual void onAuthenticated(const std::shared_ptr<OutgoingRequest> &resend) { (void)resend; }

protected:
    ~RequestSenderListener() = default;
};

// Sends one request through a new client transaction and reports its outcome to its listener;
// answers a 401 or 407 once with a digest (again only for a stale nonce) on a copy with the next
// CSeq. Its creator owns it; the transactions only point back to it weakly.
class RequestSender final :
    public ClientTransactionListener,
    public std::enable_shared_from_this<RequestSender>
{
public:
    // A user agent closed by its user: onTransportError at once, and send() sends nothing.
    static std::shared_ptr<RequestSender> create(UserAgentInterface *ua,
                                                 std::shared_ptr<OutgoingRequest> request,
                                                 std::weak_ptr<RequestSenderListener> listener);

    void send();

    const std::shared_ptr<OutgoingRequest> &request() const { return m_request; }
    // The client transaction of the latest send.
    const std::shared_ptr<TransactionBase> &clientTransaction() const { return m_transaction; }

private:
    RequestSender(UserAgentInterface *ua, std::shared_ptr<OutgoingRequest> request,
                  std::weak_ptr<RequestSenderListener> listener);

    // ClientTransactionListener
    void onReceiveResponse(const std::shared_ptr<IncomingResponse> &response) override;
    void onRequestTimeout() override;
    void onTransportError() override;

    template<typename Call>
    void report(Call call) const
    {
        if (auto listener = m_listener.lock())
            call(*listener);
    }

    UserAgentInterface *m_ua;
    std::weak_ptr<RequestSenderListener> m_listener;
    SipMethod m_method;
    std::shared_ptr<OutgoingRequest> m_request;
    std::optional<DigestAuthentication> m_auth;
    bool m_challenged = false;
    bool m_staled = false;
    bool m_refused = false;
    std::shared_ptr<TransactionBase> m_transaction;
};

} // namespace talvenet
