/*
 * Runs the client side of SIP transactions, with states and timers as in RFC 3261 and an ACCEPTED
 * state for answered INVITEs. create() draws the branch, writes it into the request's Via and,
 * except for ACK, registers the transaction with the user agent; send() must follow. Responses,
 * timers and transport errors then move the state, and results go to the listener. On reaching
 * TERMINATED a transaction unregisters, which may drop the last reference to it, so methods that
 * go on working after that hold a shared pointer to themselves.
 */
#include "talvenet/transactions/client_transactions.h"

#include "talvenet/incoming_message.h"
#include "talvenet/logger.h"
#include "talvenet/random_source.h"
#include "talvenet/socket_transport.h"
#include "talvenet/user_agent_interface.h"

namespace talvenet {

namespace {

// With transport "WSS", host "x.invalid" and branch "b1" this gives "SIP/2.0/WSS
// x.invalid;branch=b1". A null transport or user agent leaves its part empty.
std::string viaFor(UserAgentInterface *ua, SocketTransport *transport, const std::string &branch)
{
    const std::string viaTransport = transport ? transport->via_transport() : std::string();
    return "SIP/2.0/" + viaTransport + " " + (ua ? ua->configuration().via_host : std::string()) +
           ";branch=" + branch;
}

// Runs a member callback with the transaction kept alive, so that unregistering itself from
// the user agent's bag cannot destroy it halfway through.
template<typename T>
std::function<void()> guarded(const std::shared_ptr<T> &self, void (T::*method)())
{
    // The timer that stores this function is a member of the transaction, so a strong pointer here
    // would form a cycle and keep both alive.
    return [weak = std::weak_ptr<T>(self), method] {
        if (auto alive = weak.lock())
            ((*alive).*method)();
    };
}

// The ACK and CANCEL of an INVITE share its Route set, Call-ID and CSeq.
OutgoingRequestParams sameDialogParams(const OutgoingRequest &invite)
{
    // From, Via and To are left to the callers, because To differs: the ACK takes it from the
    // response, the CANCEL from the INVITE.
    OutgoingRequestParams params;
    params.route_set = invite.getHeaders("route");
    params.call_id = invite.getHeader("call-id");
    params.cseq = invite.cseq();
    return params;
}

} // namespace

void ClientTransaction::init(UserAgentInterface *ua_, SocketTransport *transport_,
                             std::shared_ptr<OutgoingRequest> request,
                             std::weak_ptr<ClientTransactionListener> listener)
{
    ua = ua_;
    transport = transport_;
    m_request = std::move(request);
    m_listener = std::move(listener);
    // The id must be set before init() is called, since it goes into the Via as the branch here.
    m_request->setHeader("via", viaFor(ua_, transport_, id));
}

// INVITE

std::shared_ptr<InviteClientTransaction>
InviteClientTransaction::create(UserAgentInterface *ua, SocketTransport *transport,
                                std::shared_ptr<OutgoingRequest> request,
                                std::weak_ptr<ClientTransactionListener> listener)
{
    std::shared_ptr<InviteClientTransaction> self(new InviteClientTransaction);
    // 64-bit: R reaches 2^31 - 2, times 10^7.
    self->id = makeBranch(randomInt31() * std::int64_t(10000000));
    self->init(ua, transport, std::move(request), std::move(listener));
    // Hands the request a way to reach cancel() on its transaction; other kinds of INVITE request
    // get none.
    if (auto *initial = dynamic_cast<InitialOutgoingInviteRequest *>(self->m_request.get()))
        initial->transaction = std::static_pointer_cast<InviteCanceller>(self);
    if (ua)
        ua->newTransaction(self);
    return self;
}

void InviteClientTransaction::send()
{
    auto self = std::static_pointer_cast<InviteClientTransaction>(shared_from_this());
    // State and timer B are set up before the text goes out, so that onTransportError() after a
    // failed send finds them in place and can undo them.
    stateChanged(TransactionState::CALLING);
    m_timerB = setTimeout(guarded(self, &InviteClientTransaction::timerB), kTimerB);
    if (!sendText(m_request->toString()))
        onTransportError();
}

void InviteClientTransaction::onTransportError()
{
    auto self = shared_from_this();
    clearTimeout(m_timerB);
    clearTimeout(m_timerD);
    clearTimeout(m_timerM);
    // In ACCEPTED the listener already has its 2xx, so a later transport failure ends the
    // transaction without a report.
    if (state != TransactionState::ACCEPTED) {
        logger().debug("transport error occurred, deleting transaction " + id);
        report([](ClientTransactionListener &listener) { listener.onTransportError(); });
    }
    stateChanged(TransactionState::TERMINATED);
    unregister();
}

// receiveResponse() leaves timer B running, so it can expire in a later state. The check then
// makes it do nothing: an INVITE that has had a 1xx may go on ringing past this limit.
void InviteClientTransaction::timerB()
{
    logger().debug("Timer B expired for transaction " + id);
    if (state == TransactionState::CALLING) {
        stateChanged(TransactionState::TERMINATED);
        unregister();
        report([](ClientTransactionListener &listener) { listener.onRequestTimeout(); });
    }
}

// Ends COMPLETED, the state kept so that a repeated failure response can be acknowledged again.
// The listener already has the response and is told nothing.
void InviteClientTransaction::timerD()
{
    logger().debug("Timer D expired for transaction " + id);
    clearTimeout(m_timerB);
    stateChanged(TransactionState::TERMINATED);
    unregister();
}

// Ends ACCEPTED, the time during which further 2xx responses are still passed on.
void InviteClientTransaction::timerM()
{
    logger().debug("Timer M expired for transaction " + id);
    if (state == TransactionState::ACCEPTED) {
        clearTimeout(m_timerB);
        stateChanged(TransactionState::TERMINATED);
        unregister();
    }
}

// Acknowledges a final response from 300 to 699. This ACK is part of the INVITE transaction, so it
// repeats the INVITE's Via with the same branch, by which the server matches it; To comes from the
// response because the server has added its tag there. The ACK for a 2xx is a separate
// AckClientTransaction.
void InviteClientTransaction::sendAck(const IncomingResponse &response)
{
    OutgoingRequest ack(SipMethod::ACK, m_request->ruri(), ua, sameDialogParams(*m_request));
    ack.setHeader("from", m_request->getHeader("from").value_or(std::string()));
    ack.setHeader("via", m_request->getHeader("via").value_or(std::string()));
    ack.setHeader("to", response.getHeader("to").value_or(std::string()));
    // Replacing the handle cancels an earlier timer D: a repeated failure response re-arms it.
    auto self = std::static_pointer_cast<InviteClientTransaction>(shared_from_this());
    m_timerD = setTimeout(guarded(self, &InviteClientTransaction::timerD), kTimerD);
    sendText(ack.toString());
}

void InviteClientTransaction::cancel(const std::optional<std::string> &reason)
{
    // SIP allows a CANCEL only after a provisional response and it has no effect after a final
    // one. A call in another state is ignored and not remembered for later.
    if (state != TransactionState::PROCEEDING)
        return;
    OutgoingRequest cancel(SipMethod::CANCEL, m_request->ruri(), ua, sameDialogParams(*m_request));
    cancel.setHeader("from", m_request->getHeader("from").value_or(std::string()));
    // The same Via branch lets the server find the INVITE to cancel. The state stays PROCEEDING,
    // and the INVITE's own final response still arrives through receiveResponse().
    cancel.setHeader("via", m_request->getHeader("via").value_or(std::string()));
    cancel.setHeader("to", m_request->getHeader("to").value_or(std::string()));
    if (reason)
        cancel.setHeader("reason", *reason);
    sendText(cancel.toString());
}

void InviteClientTransaction::receiveResponse(int,
                                              const std::shared_ptr<IncomingResponse> &response)
{
    if (!response || !response->status_code)
        return;
    auto self = std::static_pointer_cast<InviteClientTransaction>(shared_from_this());
    const std::int64_t code = *response->status_code;
    auto pass = [&] {
        report([&](ClientTransactionListener &listener) { listener.onReceiveResponse(response); });
    };
    // In each branch the state changes before the listener is called, so a cancel() made while
    // handling the first 180 already finds PROCEEDING. Codes outside 100 to 699 are ignored.
    if (code >= 100 && code <= 199) {
        if (state == TransactionState::CALLING) {
            stateChanged(TransactionState::PROCEEDING);
            pass();
        } else if (state == TransactionState::PROCEEDING) {
            pass();
        }
    } else if (code >= 200 && code <= 299) {
        // A first 200 moves to ACCEPTED and starts timer M. A repeated 200, or one from another
        // fork, is passed on as well, since acknowledging a 2xx is left to the listener's side.
        if (state == TransactionState::CALLING || state == TransactionState::PROCEEDING) {
            stateChanged(TransactionState::ACCEPTED);
            m_timerM = setTimeout(guarded(self, &InviteClientTransaction::timerM), kTimerM);
            pass();
        } else if (state == TransactionState::ACCEPTED) {
            pass();
        }
    } else if (code >= 300 && code <= 699) {
        // A first 486 is acknowledged and reported; its repeats only get another ACK, so the
        // listener hears of the failure once. A 2xx arriving in COMPLETED is dropped.
        if (state == TransactionState::CALLING || state == TransactionState::PROCEEDING) {
            stateChanged(TransactionState::COMPLETED);
            sendAck(*response);
            pass();
        } else if (state == TransactionState::COMPLETED) {
            sendAck(*response);
        }
    }
}

// non-INVITE

std::shared_ptr<NonInviteClientTransaction>
NonInviteClientTransaction::create(UserAgentInterface *ua, SocketTransport *transport,
                                   std::shared_ptr<OutgoingRequest> request,
                                   std::weak_ptr<ClientTransactionListener> listener)
{
    std::shared_ptr<NonInviteClientTransaction> self(new NonInviteClientTransaction);
    self->id = makeBranch(randomInt31());
    self->init(ua, transport, std::move(request), std::move(listener));
    if (ua)
        ua->newTransaction(self);
    return self;
}

void NonInviteClientTransaction::send()
{
    auto self = std::static_pointer_cast<NonInviteClientTransaction>(shared_from_this());
    stateChanged(TransactionState::TRYING);
    // Armed before sending, so that a failed send can clear it in onTransportError().
    m_timerF = setTimeout(guarded(self, &NonInviteClientTransaction::timerF), kTimerF);
    if (!sendText(m_request->toString()))
        onTransportError();
}

void NonInviteClientTransaction::onTransportError()
{
    auto self = shared_from_this();
    logger().debug("transport error occurred, deleting transaction " + id);
    clearTimeout(m_timerF);
    clearTimeout(m_timerK);
    stateChanged(TransactionState::TERMINATED);
    // Unlike the INVITE case, the transaction is unregistered before the listener hears of the
    // error, so self above must keep it alive for the report.
    unregister();
    report([](ClientTransactionListener &listener) { listener.onTransportError(); });
}

// Needs no state check, unlike timer B: a final response and a transport error both clear timer F.
// A provisional response does not, so the limit covers the whole wait for a final answer.
void NonInviteClientTransaction::timerF()
{
    logger().debug("Timer F expired for transaction " + id);
    stateChanged(TransactionState::TERMINATED);
    unregister();
    report([](ClientTransactionListener &listener) { listener.onRequestTimeout(); });
}

void NonInviteClientTransaction::timerK()
{
    stateChanged(TransactionState::TERMINATED);
    unregister();
}

void NonInviteClientTransaction::receiveResponse(int statusCode,
                                                 const std::shared_ptr<IncomingResponse> &response)
{
    // After a final response, repeats are absorbed here until timer K ends the transaction.
    if (state != TransactionState::TRYING && state != TransactionState::PROCEEDING)
        return;
    auto self = std::static_pointer_cast<NonInviteClientTransaction>(shared_from_this());
    if (statusCode < 200) {
        stateChanged(TransactionState::PROCEEDING);
        report([&](ClientTransactionListener &listener) { listener.onReceiveResponse(response); });
        return;
    }
    stateChanged(TransactionState::COMPLETED);
    clearTimeout(m_timerF);
    // A 408 from the server reaches the listener the same way as an expired timer F, so both kinds
    // of timeout are handled in one place.
    if (statusCode == 408)
        report([](ClientTransactionListener &listener) { listener.onRequestTimeout(); });
    else
        report([&](ClientTransactionListener &listener) { listener.onReceiveResponse(response); });
    m_timerK = setTimeout(guarded(self, &NonInviteClientTransaction::timerK), kTimerK);
}

// ACK

std::shared_ptr<AckClientTransaction>
AckClientTransaction::create(UserAgentInterface *ua, SocketTransport *transport,
                             std::shared_ptr<OutgoingRequest> request,
                             std::weak_ptr<ClientTransactionListener> listener)
{
    std::shared_ptr<AckClientTransaction> self(new AckClientTransaction);
    self->id = makeBranch(randomInt31() * std::int64_t(10000000));
    // init() still needs the user agent for the Via host, which is why the pointer is dropped only
    // afterwards.
    self->init(ua, transport, std::move(request), std::move(listener));
    // The ACK belongs to no registry, so it keeps no user agent.
    self->ua = nullptr;
    return self;
}

// An ACK gets no response, so there is no state to follow and no timer to start; a failed send is
// the one thing to report.
void AckClientTransaction::send()
{
    if (!sendText(m_request->toString()))
        onTransportError();
}

void AckClientTransaction::onTransportError()
{
    logger().debug("transport error occurred for transaction " + id);
    report([](ClientTransactionListener &listener) { listener.onTransportError(); });
}

} // namespace talvenet
