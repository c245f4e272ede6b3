#pragma once

#include <memory>

namespace talvenet {

class IncomingResponse;

// What a client transaction reports to the one that created it (the request sender). Each call is
// made with the listener kept alive; a listener that is gone is skipped.
class ClientTransactionListener
{
public:
    // A response the transaction accepted in its current state.
    virtual void onReceiveResponse(const std::shared_ptr<IncomingResponse> &response) = 0;
    // Timer B or F expired, or a non-INVITE request was answered 408.
    virtual void onRequestTimeout() = 0;
    // The transport refused the request.
    virtual void onTransportError() = 0;

protected:
    ~ClientTransactionListener() = default;
};

} // namespace talvenet
