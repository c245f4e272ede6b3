/*
 * Turns a received SIP request and a status code into response text, then passes that text on in
 * one of two ways. The stateful way builds the full reply and gives it to the server transaction
 * linked from the request, so that link must exist first. The stateless way builds a shorter text
 * and writes it directly to the request's transport. Both check the code range and share the
 * helper that copies the identifying headers back.
 */
#include "talvenet/transactions/replies.h"

#include "talvenet/constants.h"
#include "talvenet/exceptions.h"
#include "talvenet/incoming_message.h"
#include "talvenet/logger.h"
#include "talvenet/socket_transport.h"
#include "talvenet/transactions/server_transactions.h"
#include "talvenet/user_agent_interface.h"
#include "talvenet/utils.h"

namespace talvenet {

namespace {

constexpr const char *kCrlf = "\r\n";

void checkCode(int code)
{
    if (code < 100 || code > 699)
        throw TypeError("Invalid status_code: " + std::to_string(code));
}

// A code with no known phrase gives an empty string, so the status line then ends with the space
// after the code.
std::string standardReason(int code)
{
    const auto phrase = reasonPhrase(code);
    return phrase ? std::string(*phrase) : std::string();
}

std::string methodName(const IncomingRequest &request)
{
    return request.method ? std::string(SipMethodHelper::getName(*request.method)) : std::string();
}

// The To value with the tag this response must carry.
std::string toValue(const IncomingRequest &request, int code)
{
    std::string to = request.getHeader("To").value_or(std::string());
    // When the request has no to_tag, a response above 100 gets a fresh tag, while a 100 goes out
    // with the To value as received.
    if (!request.to_tag) {
        if (code > 100)
            to += ";tag=" + newTag();
        return to;
    }
    // A To that parsed with a tag is returned as received; otherwise to_tag is added, so value V
    // with to_tag x1 gives V;tag=x1.
    const bool parsedHasTag = request.to && request.to->hasParam("tag");
    if (!parsedHasTag)
        to += ";tag=" + *request.to_tag;
    return to;
}

// Via, To, From, Call-ID and CSeq lines shared by both reply forms.
void appendDialogLines(std::string &text, const IncomingRequest &request, int code)
{
    for (const std::string &via : request.getHeaders("Via"))
        text += "Via: " + via + kCrlf;
    text += "To: " + toValue(request, code) + kCrlf;
    text += "From: " + request.getHeader("From").value_or(std::string()) + kCrlf;
    text += "Call-ID: " + request.call_id.value_or(std::string()) + kCrlf;
    text += "CSeq: " + std::to_string(request.cseq.value_or(0)) + " " + methodName(request) + kCrlf;
}

// Strips line ends as well as blanks because the caller adds its own CRLF: a header passed with a
// trailing CRLF would otherwise produce two in a row and end the header section early.
std::string trimmed(const std::string &line)
{
    const auto first = line.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = line.find_last_not_of(" \t\r\n");
    return line.substr(first, last - first + 1);
}

std::vector<std::string> supportedTags(const IncomingRequest &request, bool hasBody)
{
    std::vector<std::string> tags;
    // A request without a method takes the last branch below and gets only outbound.
    const SipMethod method = request.method.value_or(SipMethod::OPTIONS);
    const bool timers = request.ua && request.ua->configuration().session_timers;
    if (method == SipMethod::INVITE) {
        if (timers)
            tags.emplace_back("timer");
        if (request.ua && (request.ua->contact().pub_gruu || request.ua->contact().temp_gruu))
            tags.emplace_back("gruu");
        tags.insert(tags.end(), {"ice", "replaces", "outbound"});
    } else if (method == SipMethod::UPDATE) {
        if (timers)
            tags.emplace_back("timer");
        if (hasBody)
            tags.emplace_back("ice");
        tags.insert(tags.end(), {"replaces", "outbound"});
    } else {
        tags.emplace_back("outbound");
    }
    return tags;
}

} // namespace

std::string buildReply(IncomingRequest &request, int code, const ReplyOptions &options)
{
    checkCode(code);
    const std::string reason = options.reason ? *options.reason : standardReason(code);
    std::string text = "SIP/2.0 " + std::to_string(code) + " " + reason + kCrlf;
    const bool invite = request.method == SipMethod::INVITE;
    // For an INVITE, 180 and 200 copy the Record-Route headers, while 100 and 486 do not.
    if (invite && code >= 101 && code <= 200)
        for (const std::string &route : request.getHeaders("Record-Route"))
            text += "Record-Route: " + route + kCrlf;
    appendDialogLines(text, request, code);
    for (const std::string &line : options.extraHeaders)
        text += trimmed(line) + kCrlf;

    static const char *allow =
        "Allow: INVITE,ACK,CANCEL,BYE,UPDATE,MESSAGE,OPTIONS,REFER,INFO,NOTIFY";
    static const char *accept = "Accept: application/sdp, application/dtmf-relay";
    if (request.method == SipMethod::OPTIONS) {
        text += std::string(allow) + kCrlf + accept + kCrlf;
    } else if (code == 405) {
        text += std::string(allow) + kCrlf;
    } else if (code == 415) {
        text += std::string(accept) + kCrlf;
    }

    // The tags are joined without spaces: an INVITE with session timers on and no GRUU gives
    // timer,ice,replaces,outbound.
    std::string supported;
    for (const std::string &tag : supportedTags(request, options.body.has_value())) {
        if (!supported.empty())
            supported += ',';
        supported += tag;
    }
    text += "Supported: " + supported + kCrlf;

    if (!options.body) {
        // The second CRLF is the empty line that ends the header section, which SIP requires even
        // without a body.
        text += std::string("Content-Length: 0") + kCrlf + kCrlf;
    } else {
        text += std::string("Content-Type: application/sdp") + kCrlf;
        text += "Content-Length: " + std::to_string(str_utf8_length(*options.body)) + kCrlf +
                kCrlf + *options.body;
    }
    return text;
}

void reply(IncomingRequest &request, int code, ReplyOptions options)
{
    // Built before the transaction is looked up, so an invalid code throws with nothing sent and
    // no state changed.
    const std::string text = buildReply(request, code, options);
    auto transaction = request.server_transaction.lock();
    // An expired link locks to null and the cast passes null through, so one test covers both a
    // missing transaction and one of another kind.
    auto *server = dynamic_cast<ServerTransaction *>(transaction.get());
    if (!server)
        throw TypeError("reply() | the request has no server transaction");
    auto response = std::make_shared<IncomingResponse>();
    response->data = text;
    response->status_code = code;
    server->receiveResponse(code, response, std::move(options.onSuccess),
                            std::move(options.onFailure));
}

void replyOrLog(IncomingRequest &request, int code, std::optional<std::string> reason)
{
    try {
        ReplyOptions options;
        options.reason = std::move(reason);
        reply(request, code, std::move(options));
    } catch (const std::exception &error) {
        logger().error(std::string("cannot answer: ") + error.what());
    }
}

void replySl(IncomingRequest &request, int code)
{
    checkCode(code);
    std::string text = "SIP/2.0 " + std::to_string(code) + " " + standardReason(code) + kCrlf;
    appendDialogLines(text, request, code);
    text += std::string("Content-Length: 0") + kCrlf + kCrlf;
    // A request without a transport gets no answer and no error, but an invalid code has already
    // thrown by this point.
    if (!request.transport)
        return;
    try {
        request.transport->send(text);
    } catch (const std::exception &e) {
        logger().debug(std::string("reply_sl() | transport failed: ") + e.what());
    }
}

} // namespace talvenet
