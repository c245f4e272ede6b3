#pragma once

#include "talvenet/request_sender.h"

#include <functional>
#include <memory>

namespace talvenet::testing {

// A request sender listener whose reports are plain callbacks the test sets (unset ones are
// ignored). Held in a shared_ptr: the sender points to it weakly.
class RequestCallbacks final : public RequestSenderListener
{
public:
    std::function<void(const std::shared_ptr<IncomingResponse> &)> onResponse;
    std::function<void()> onTimeout;
    std::function<void()> onError;
    std::function<void(const std::shared_ptr<OutgoingRequest> &)> onResend;

    void onReceiveResponse(const std::shared_ptr<IncomingResponse> &response) override
    {
        if (onResponse)
            onResponse(response);
    }
    void onRequestTimeout() override
    {
        if (onTimeout)
            onTimeout();
    }
    void onTransportError() override
    {
        if (onError)
            onError();
    }
    void onAuthenticated(const std::shared_ptr<OutgoingRequest> &resend) override
    {
        if (onResend)
            onResend(resend);
    }
};

} // namespace talvenet::testing
