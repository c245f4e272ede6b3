#pragma once

#include "talvenet/outgoing_request.h"
#include "talvenet/timers.h"
#include "talvenet/transactions/transaction_base.h"

#include <memory>
#include <optional>
#include <string>

namespace talvenet {

class EventManager;

// Carries an outgoing INVITE: no retransmissions (the transport is reliable), time-out B, the
// ACK of a failure response, CANCEL while proceeding.
class InviteClientTransaction final : public TransactionBase, public InviteCanceller
{
public:
    // Writes the Via with a new branch, attaches itself to the request and registers with the
    // user agent.
    static std::shared_ptr<InviteClientTransaction>
    create(UserAgentInterface *ua, SocketTransport *transport,
           std::shared_ptr<OutgoingRequest> request, std::shared_ptr<EventManager> eventHandlers);

    std::string className() const override { return "InviteClientTransaction"; }
    void send() override;
    // Decides on the response's own status code.
    void receiveResponse(int statusCode,
                         const std::shared_ptr<IncomingResponse> &response) override;
    void onTransportError() override;
    void cancel(const std::optional<std::string> &reason) override;

    const std::shared_ptr<OutgoingRequest> &request() const { return m_request; }

private:
    InviteClientTransaction() = default;
    void timerB();
    void timerD();
    void timerM();
    void sendAck(const IncomingResponse &response);

    std::shared_ptr<OutgoingRequest> m_request;
    std::shared_ptr<EventManager> m_eventHandlers;
    Timer m_timerB;
    Timer m_timerD;
    Timer m_timerM;
};

class NonInviteClientTransaction final : public TransactionBase
{
public:
    static std::shared_ptr<NonInviteClientTransaction>
    create(UserAgentInterface *ua, SocketTransport *transport,
           std::shared_ptr<OutgoingRequest> request, std::shared_ptr<EventManager> eventHandlers);

    std::string className() const override { return "NonInviteClientTransaction"; }
    void send() override;
    void receiveResponse(int statusCode,
                         const std::shared_ptr<IncomingResponse> &response) override;
    void onTransportError() override;

    const std::shared_ptr<OutgoingRequest> &request() const { return m_request; }

private:
    NonInviteClientTransaction() = default;
    void timerF();
    void timerK();

    std::shared_ptr<OutgoingRequest> m_request;
    std::shared_ptr<EventManager> m_eventHandlers;
    Timer m_timerF;
    Timer m_timerK;
};

// A one-shot send of an ACK; never registered, no state.
class AckClientTransaction final : public TransactionBase
{
public:
    static std::shared_ptr<AckClientTransaction>
    create(UserAgentInterface *ua, SocketTransport *transport,
           std::shared_ptr<OutgoingRequest> request, std::shared_ptr<EventManager> eventHandlers);

    std::string className() const override { return "AckClientTransaction"; }
    void send() override;
    void receiveResponse(int, const std::shared_ptr<IncomingResponse> &) override {}
    void onTransportError() override;

private:
    AckClientTransaction() = default;

    std::shared_ptr<OutgoingRequest> m_request;
    std::shared_ptr<EventManager> m_eventHandlers;
};

constexpr std::int64_t kTimerB = 32000;
constexpr std::int64_t kTimerD = 0;
constexpr std::int64_t kTimerF = 32000;
constexpr std::int64_t kTimerK = 0;
constexpr std::int64_t kTimerM = 32000;

} // namespace talvenet
