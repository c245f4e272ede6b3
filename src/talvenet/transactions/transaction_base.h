#pragma once

#include "talvenet/event_manager/event_manager.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace talvenet {

class IncomingMessage;
class IncomingResponse;
class SocketTransport;
class UserAgentInterface;

enum class TransactionState {
    TRYING,
    PROCEEDING,
    CALLING,
    ACCEPTED,
    COMPLETED,
    TERMINATED,
    CONFIRMED
};
std::string toString(TransactionState state);

// The five transaction classes (InviteClientTransaction, ...). Together with the Via branch it
// keys a transaction in the user agent's bag, so one branch is present at most once per kind.
enum class TransactionKind {
    InviteClient,
    NonInviteClient,
    AckClient,
    InviteServer,
    NonInviteServer
};

// Common base of the client and server transactions. A transaction is an event source of its
// own: every state change emits EventStateChanged on it.
class TransactionBase : public EventManager, public std::enable_shared_from_this<TransactionBase>
{
public:
    ~TransactionBase() override = default;

    std::string id; // the Via branch
    UserAgentInterface *ua = nullptr;
    SocketTransport *transport = nullptr;
    std::optional<TransactionState> state;
    std::shared_ptr<IncomingMessage> last_response; // server transactions only

    virtual TransactionKind kind() const = 0;
    virtual void send() = 0;
    virtual void receiveResponse(int statusCode,
                                 const std::shared_ptr<IncomingResponse> &response) = 0;
    virtual void onTransportError() = 0;

    // Stores the state and emits EventStateChanged, also when the state stays the same.
    void stateChanged(TransactionState newState);

protected:
    // Hands the text to the transport; a refusal or a failing socket both count as false.
    bool sendText(const std::string &text);
    // Unregisters from the user agent (nothing when it already is).
    void unregister();
};

// "z9hG4bK" and the decimal digits of a number.
std::string makeBranch(std::int64_t number);

} // namespace talvenet
