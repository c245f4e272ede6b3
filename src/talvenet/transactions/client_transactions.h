#pragma once

#include "talvenet/outgoing_request.h"
#include "talvenet/timers.h"
#include "talvenet/transactions/client_transaction_listener.h"
#include "talvenet/transactions/transaction_base.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace talvenet {

// Common part of the client transactions: the outgoing request and the listener its outcome goes
// to.
class ClientTransaction : public TransactionBase
{
public:
    const std::shared_ptr<OutgoingRequest> &request() const { return m_request; }

protected:
    // Stores the request and listener, and writes the Via with this transaction's branch.
    void init(UserAgentInterface *ua, SocketTransport *transport,
              std::shared_ptr<OutgoingRequest> request,
              std::weak_ptr<ClientTransactionListener> listener);
    // Calls the listener, kept alive for the call, when it still exists.
    template<typename Call>
    void report(Call call) const
    {
        if (auto listener = m_listener.lock())
            call(*listener);
    }

    std::shared_ptr<OutgoingRequest> m_request;

private:
    std::weak_ptr<ClientTransactionListener> m_listener;
};

// Carries an outgoing INVITE: no retransmissions (the transport is reliable), time-out B, the
// ACK of a failure response, CANCEL while proceeding.
class InviteClientTransaction final : public ClientTransaction, public InviteCanceller
{
public:
    // Writes the Via with a new branch, attaches itself to the request and registers with the
    // user agent.
    static std::shared_ptr<InviteClientTransaction>
    create(UserAgentInterface *ua, SocketTransport *transport,
           std::shared_ptr<OutgoingRequest> request,
           std::weak_ptr<ClientTransactionListener> listener);

    static constexpr TransactionKind kKind = TransactionKind::InviteClient;
    TransactionKind kind() const override { return kKind; }
    void send() override;
    // Decides on the response's own status code.
    void receiveResponse(int statusCode,
                         const std::shared_ptr<IncomingResponse> &response) override;
    void onTransportError() override;
    void cancel(const std::optional<std::string> &reason) override;

private:
    InviteClientTransaction() = default;
    void timerB();
    void timerD();
    void timerM();
    void sendAck(const IncomingResponse &response);

    Timer m_timerB;
    Timer m_timerD;
    Timer m_timerM;
};

class NonInviteClientTransaction final : public ClientTransaction
{
public:
    static std::shared_ptr<NonInviteClientTransaction>
    create(UserAgentInterface *ua, SocketTransport *transport,
           std::shared_ptr<OutgoingRequest> request,
           std::weak_ptr<ClientTransactionListener> listener);

    static constexpr TransactionKind kKind = TransactionKind::NonInviteClient;
    TransactionKind kind() const override { return kKind; }
    void send() override;
    void receiveResponse(int statusCode,
                         const std::shared_ptr<IncomingResponse> &response) override;
    void onTransportError() override;

private:
    NonInviteClientTransaction() = default;
    void timerF();
    void timerK();

    Timer m_timerF;
    Timer m_timerK;
};

// A one-shot send of an ACK; never registered, no state.
class AckClientTransaction final : public ClientTransaction
{
public:
    static std::shared_ptr<AckClientTransaction>
    create(UserAgentInterface *ua, SocketTransport *transport,
           std::shared_ptr<OutgoingRequest> request,
           std::weak_ptr<ClientTransactionListener> listener);

    static constexpr TransactionKind kKind = TransactionKind::AckClient;
    TransactionKind kind() const override { return kKind; }
    void send() override;
    void receiveResponse(int, const std::shared_ptr<IncomingResponse> &) override {}
    void onTransportError() override;

private:
    AckClientTransaction() = default;
};

constexpr std::chrono::milliseconds kTimerB{32000};
constexpr std::chrono::milliseconds kTimerD{0};
constexpr std::chrono::milliseconds kTimerF{32000};
constexpr std::chrono::milliseconds kTimerK{0};
constexpr std::chrono::milliseconds kTimerM{32000};

} // namespace talvenet
