#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace talvenet {

class IncomingRequest;

struct ReplyOptions
{
    std::optional<std::string> reason = {};
    std::vector<std::string> extraHeaders = {}; // complete header lines
    std::optional<std::string> body = {};
    std::function<void()> onSuccess = {};
    std::function<void()> onFailure = {};
};

// Builds the complete response to the request and hands it to the request's server transaction,
// which sends it and keeps it for retransmissions. Throws TypeError "Invalid status_code: N" for a
// code outside 100-699 and TypeError when the request has no live server transaction.
void reply(IncomingRequest &request, int code, ReplyOptions options = {});

// reply() for a request whose answer nobody waits on: a reply that cannot be sent is logged
// ("cannot answer: ...") instead of thrown.
void replyOrLog(IncomingRequest &request, int code, std::optional<std::string> reason = {});

// The response text reply() hands to the server transaction (exposed for its tests).
std::string buildReply(IncomingRequest &request, int code, const ReplyOptions &options);

// A short stateless response written straight to the request's transport; whether the transport
// took it is not examined. Throws TypeError for a code outside 100-699.
void replySl(IncomingRequest &request, int code);

} // namespace talvenet
