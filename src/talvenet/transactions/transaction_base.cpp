/*
 * Gives the client and server transactions their shared steps: storing and announcing a state,
 * sending text, leaving the user agent and building a branch. The transport and the user agent are
 * raw pointers that may be null, and both are checked before use.
 */
#include "talvenet/transactions/transaction_base.h"

#include "talvenet/event_manager/internal_events.h"
#include "talvenet/logger.h"
#include "talvenet/socket_transport.h"
#include "talvenet/user_agent_interface.h"

namespace talvenet {

std::string toString(TransactionState state)
{
    switch (state) {
    case TransactionState::TRYING:
        return "TransactionState.TRYING";
    case TransactionState::PROCEEDING:
        return "TransactionState.PROCEEDING";
    case TransactionState::CALLING:
        return "TransactionState.CALLING";
    case TransactionState::ACCEPTED:
        return "TransactionState.ACCEPTED";
    case TransactionState::COMPLETED:
        return "TransactionState.COMPLETED";
    case TransactionState::TERMINATED:
        return "TransactionState.TERMINATED";
    case TransactionState::CONFIRMED:
        return "TransactionState.CONFIRMED";
    }
    return {};
}

void TransactionBase::stateChanged(TransactionState newState)
{
    // Stored before the event goes out, so listeners that read the state see the new one.
    state = newState;
    emit(EventStateChanged{});
}

bool TransactionBase::sendText(const std::string &text)
{
    if (!transport)
        return false;
    // An exception derived from std::exception is logged and turned into false, so callers handle
    // it like a missing transport.
    try {
        return transport->send(text);
    } catch (const std::exception &e) {
        logger().error(std::string("send() | transport failed: ") + e.what());
        return false;
    }
}

void TransactionBase::unregister()
{
    if (ua)
        ua->destroyTransaction(this);
}

// The prefix is the magic cookie that marks RFC 3261 branches; 42 gives "z9hG4bK42". Uniqueness
// rests on the number passed in.
std::string makeBranch(std::int64_t number)
{
    return "z9hG4bK" + std::to_string(number);
}

} // namespace talvenet
