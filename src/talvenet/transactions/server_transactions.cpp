/*
 * Runs the answering side of SIP transactions: one object per received request tracks its state,
 * sends the responses handed to it and holds one for repeats. Creation ties the object to its
 * request and registers it with the user agent; after that, the current state decides whether a
 * response is sent or dropped. A timer or a failed send finally ends and unregisters it.
 * Retransmissions, ACK and CANCEL come in from the other side, are matched to these objects by Via
 * branch, and read or change the same state.
 */
#include "talvenet/transactions/server_transactions.h"

#include "talvenet/event_manager/internal_events.h"
#include "talvenet/incoming_message.h"
#include "talvenet/logger.h"
#include "talvenet/socket_transport.h"
#include "talvenet/transactions/replies.h"
#include "talvenet/transactions/transaction_bag.h"
#include "talvenet/user_agent_interface.h"

namespace talvenet {

// The object must already be owned by a shared_ptr, since weak_from_this() and shared_from_this()
// depend on it; a constructor could not do this work. Registration comes last, once the id, state
// and request link are set.
void ServerTransaction::init(UserAgentInterface *ua_, SocketTransport *transport_,
                             std::shared_ptr<IncomingRequest> request_, TransactionState initial)
{
    id = request_->via_branch.value_or(std::string());
    ua = ua_;
    transport = transport_;
    request = std::move(request_);
    last_response = std::make_shared<IncomingResponse>();
    request->server_transaction = weak_from_this();
    state = initial;
    if (ua)
        ua->newTransaction(shared_from_this());
}

bool ServerTransaction::sendResponse(const IncomingMessage &response)
{
    if (sendText(response.data))
        return true;
    onTransportError();
    return false;
}

// ---- INVITE ----

std::shared_ptr<InviteServerTransaction>
InviteServerTransaction::create(UserAgentInterface *ua, SocketTransport *transport,
                                std::shared_ptr<IncomingRequest> request)
{
    std::shared_ptr<InviteServerTransaction> transaction(new InviteServerTransaction());
    // Taken before the pointer is moved away; the transaction then owns the request, so the
    // reference stays valid.
    IncomingRequest &received = *request;
    transaction->init(ua, transport, std::move(request), TransactionState::PROCEEDING);
    reply(received, 100);
    return transaction;
}

void InviteServerTransaction::receiveResponse(int statusCode,
                                              const std::shared_ptr<IncomingResponse> &response,
                                              std::function<void()> onSuccess,
                                              std::function<void()> onFailure)
{
    auto self = shared_from_this(); // a failed send unregisters this transaction
    auto sendFinal = [&] {
        if (sendResponse(*response)) {
            if (onSuccess)
                onSuccess();
        } else if (onFailure) {
            onFailure();
        }
    };

    if (statusCode >= 100 && statusCode <= 199) {
        if (state != TransactionState::PROCEEDING)
            return;
        sendResponse(*response);
        last_response = response;
        // A failed send above has already ended the transaction, hence the second state check. A
        // 100 does not start the repeats. A 180 does, and a 183 sent 20 s later only replaces
        // last_response, so the tick at 60 s sends the 183.
        if (statusCode > 100 && state == TransactionState::PROCEEDING && !m_resendTimer.isActive())
            m_resendTimer =
                setInterval([this] { resend_provisional(); }, kProvisionalResendInterval);
    } else if (statusCode >= 200 && statusCode <= 299) {
        // The first 2xx sets the state and timer L before sending, so a failed send finds the
        // timer and clears it. A further 2xx while ACCEPTED is sent too, but neither replaces
        // last_response nor restarts the 32 s.
        if (state == TransactionState::PROCEEDING) {
            stateChanged(TransactionState::ACCEPTED);
            last_response = response;
            m_timerL = setTimeout([this] { timer_L(); }, kTimerL);
            clearTimeout(m_resendTimer);
        }
        if (state == TransactionState::ACCEPTED)
            sendFinal();
    } else if (statusCode >= 300 && statusCode <= 699) {
        if (state != TransactionState::PROCEEDING)
            return;
        // Here the send comes before the state change: if it fails, onTransportError() has already
        // set TERMINATED, which COMPLETED must not overwrite, and timer H must not start.
        clearTimeout(m_resendTimer);
        if (sendResponse(*response)) {
            last_response = response;
            stateChanged(TransactionState::COMPLETED);
            m_timerH = setTimeout([this] { timer_H(); }, kTimerH);
            if (onSuccess)
                onSuccess();
        } else if (onFailure) {
            onFailure();
        }
    }
}

void InviteServerTransaction::resend_provisional()
{
    auto self = shared_from_this();
    if (last_response)
        sendResponse(*last_response);
}

void InviteServerTransaction::timer_H()
{
    auto self = shared_from_this();
    logger().debug("Timer H expired for transaction " + id);
    if (state == TransactionState::COMPLETED)
        logger().debug("ACK not received, dialog will be terminated");
    stateChanged(TransactionState::TERMINATED);
    unregister();
}

void InviteServerTransaction::timer_I()
{
    stateChanged(TransactionState::TERMINATED);
}

void InviteServerTransaction::timer_L()
{
    auto self = shared_from_this();
    logger().debug("Timer L expired for transaction " + id);
    if (state == TransactionState::ACCEPTED) {
        stateChanged(TransactionState::TERMINATED);
        unregister();
    }
}

void InviteServerTransaction::startTimerI()
{
    m_timerI = setTimeout([this] { timer_I(); }, kTimerI);
}

void InviteServerTransaction::onTransportError()
{
    if (m_transportError)
        return;
    // Set first so that the cleanup runs once, however many sends fail. The timers are cleared
    // because their callbacks hold a bare this, which may dangle once the transaction is
    // unregistered and self is released.
    m_transportError = true;
    auto self = shared_from_this();
    logger().debug("transport error occurred, deleting transaction " + id);
    clearTimeout(m_resendTimer);
    clearTimeout(m_timerL);
    clearTimeout(m_timerH);
    clearTimeout(m_timerI);
    stateChanged(TransactionState::TERMINATED);
    unregister();
}

// ---- non-INVITE ----

std::shared_ptr<NonInviteServerTransaction>
NonInviteServerTransaction::create(UserAgentInterface *ua, SocketTransport *transport,
                                   std::shared_ptr<IncomingRequest> request)
{
    std::shared_ptr<NonInviteServerTransaction> transaction(new NonInviteServerTransaction());
    transaction->init(ua, transport, std::move(request), TransactionState::TRYING);
    return transaction;
}

void NonInviteServerTransaction::receiveResponse(int statusCode,
                                                 const std::shared_ptr<IncomingResponse> &response,
                                                 std::function<void()> onSuccess,
                                                 std::function<void()> onFailure)
{
    auto self = shared_from_this();
    auto sendWithCallbacks = [&] {
        if (sendResponse(*response)) {
            if (onSuccess)
                onSuccess();
        } else if (onFailure) {
            onFailure();
        }
    };

    if (statusCode == 100) {
        if (state == TransactionState::TRYING) {
            stateChanged(TransactionState::PROCEEDING);
            // Kept so that a retransmitted request gets this 100 again rather than an empty frame.
            last_response = response;
            sendResponse(*response);
        } else if (state == TransactionState::PROCEEDING) {
            last_response = response;
            sendWithCallbacks();
        }
    } else if (statusCode >= 200 && statusCode <= 699) {
        if (state != TransactionState::TRYING && state != TransactionState::PROCEEDING)
            return;
        // State, last_response and timer J are set before the send, so a second final response is
        // refused and a failed send finds the timer to clear.
        stateChanged(TransactionState::COMPLETED);
        last_response = response;
        m_timerJ = setTimeout([this] { timer_J(); }, kTimerJ);
        sendWithCallbacks();
    }
}

void NonInviteServerTransaction::timer_J()
{
    auto self = shared_from_this();
    logger().debug("Timer J expired for transaction " + id);
    stateChanged(TransactionState::TERMINATED);
    unregister();
}

void NonInviteServerTransaction::onTransportError()
{
    if (m_transportError)
        return;
    m_transportError = true;
    auto self = shared_from_this();
    logger().debug("transport error occurred, deleting transaction " + id);
    clearTimeout(m_timerJ);
    stateChanged(TransactionState::TERMINATED);
    unregister();
}

// ---- absorber ----

bool checkTransaction(const TransactionBag &bag, IncomingRequest &request)
{
    if (!request.via_branch || !request.method)
        return false;
    const std::string &branch = *request.via_branch;
    // Writes to the transport directly instead of through sendResponse(), so an exception during a
    // repeat is logged and does not end the transaction.
    const auto resend = [](TransactionBase &transaction) {
        if (transaction.last_response && !transaction.last_response->data.empty()) {
            try {
                if (transaction.transport)
                    transaction.transport->send(transaction.last_response->data);
            } catch (const std::exception &e) {
                logger().debug(std::string("retransmission not sent: ") + e.what());
            }
        }
    };

    switch (*request.method) {
    case SipMethod::INVITE: {
        auto found = bag.getTransaction<InviteServerTransaction>(branch);
        if (!found)
            return false;
        if (found->state == TransactionState::PROCEEDING)
            resend(*found);
        return true;
    }
    case SipMethod::ACK: {
        auto found = bag.getTransaction<InviteServerTransaction>(branch);
        if (!found)
            return false;
        // Consumes only the ACK of a 300-699 response. After a 2xx the state is ACCEPTED, so an
        // ACK goes back to the caller even when its branch matches.
        if (found->state == TransactionState::COMPLETED) {
            found->state = TransactionState::CONFIRMED;
            found->startTimerI();
            return true;
        }
        return false;
    }
    case SipMethod::CANCEL: {
        // A CANCEL carries the branch of the INVITE it cancels, which is why an INVITE transaction
        // is looked up here.
        auto found = bag.getTransaction<InviteServerTransaction>(branch);
        if (!found) {
            replySl(request, 481);
            return true;
        }
        replySl(request, 200);
        // False while PROCEEDING leaves the CANCEL to the caller, as the INVITE has no final
        // answer yet; in the other states the 200 finishes it.
        return found->state != TransactionState::PROCEEDING;
    }
    default: {
        auto found = bag.getTransaction<NonInviteServerTransaction>(branch);
        if (!found)
            return false;
        // In TRYING no response has been sent yet, so the repeat is absorbed without an answer.
        if (found->state == TransactionState::PROCEEDING ||
            found->state == TransactionState::COMPLETED)
            resend(*found);
        return true;
    }
    }
}

} // namespace talvenet
