#pragma once

#include "talvenet/timers.h"
#include "talvenet/transactions/transaction_base.h"

#include <chrono>
#include <functional>
#include <memory>

namespace talvenet {

class IncomingMessage;
class IncomingRequest;
class TransactionBag;

// Common part of the two server transactions: the received request and the stateful send of the
// responses built for it.
class ServerTransaction : public TransactionBase
{
public:
    std::shared_ptr<IncomingRequest> request;

    using TransactionBase::receiveResponse;
    // Sends or drops the response according to the state; onSuccess follows a successful send of
    // a final response, onFailure a failed one (after the transaction ended).
    virtual void receiveResponse(int statusCode, const std::shared_ptr<IncomingResponse> &response,
                                 std::function<void()> onSuccess,
                                 std::function<void()> onFailure) = 0;
    void receiveResponse(int statusCode, const std::shared_ptr<IncomingResponse> &response) override
    {
        receiveResponse(statusCode, response, nullptr, nullptr);
    }
    // Server transactions only send responses.
    void send() override {}

protected:
    void init(UserAgentInterface *ua, SocketTransport *transport,
              std::shared_ptr<IncomingRequest> request, TransactionState initial);
    // Sends the text of the response; a false result ends the transaction.
    bool sendResponse(const IncomingMessage &response);
    bool m_transportError = false;
};

// Answers one received INVITE: 100 at once, re-sends the last provisional response every minute
// while unanswered, and ends by timer L (after a 2xx) or H (after a failure).
class InviteServerTransaction final : public ServerTransaction
{
public:
    // Registers with the user agent and replies 100 at once.
    static std::shared_ptr<InviteServerTransaction>
    create(UserAgentInterface *ua, SocketTransport *transport,
           std::shared_ptr<IncomingRequest> request);

    static constexpr TransactionKind kKind = TransactionKind::InviteServer;
    TransactionKind kind() const override { return kKind; }
    using ServerTransaction::receiveResponse;
    void receiveResponse(int statusCode, const std::shared_ptr<IncomingResponse> &response,
                         std::function<void()> onSuccess, std::function<void()> onFailure) override;
    void onTransportError() override;

    void resend_provisional();
    void timer_H();
    void timer_I();
    void timer_L();
    // Started by the ACK of a failure response.
    void startTimerI();
    bool isResendRunning() const { return m_resendTimer.isActive(); }

private:
    InviteServerTransaction() = default;

    Timer m_resendTimer;
    Timer m_timerL;
    Timer m_timerH;
    Timer m_timerI;
};

// Answers one received request other than INVITE, ACK and CANCEL.
class NonInviteServerTransaction final : public ServerTransaction
{
public:
    static std::shared_ptr<NonInviteServerTransaction>
    create(UserAgentInterface *ua, SocketTransport *transport,
           std::shared_ptr<IncomingRequest> request);

    static constexpr TransactionKind kKind = TransactionKind::NonInviteServer;
    TransactionKind kind() const override { return kKind; }
    using ServerTransaction::receiveResponse;
    void receiveResponse(int statusCode, const std::shared_ptr<IncomingResponse> &response,
                         std::function<void()> onSuccess, std::function<void()> onFailure) override;
    void onTransportError() override;

    void timer_J();

private:
    NonInviteServerTransaction() = default;

    Timer m_timerJ;
};

// Absorbs a received request that belongs to a live server transaction (retransmissions, the ACK
// of a failure response, CANCEL). True when the request is finished here.
bool checkTransaction(const TransactionBag &bag, IncomingRequest &request);

constexpr std::chrono::milliseconds kProvisionalResendInterval{60000};
constexpr std::chrono::milliseconds kTimerH{32000};
constexpr std::chrono::milliseconds kTimerI{0};
constexpr std::chrono::milliseconds kTimerJ{0};
constexpr std::chrono::milliseconds kTimerL{32000};

} // namespace talvenet
