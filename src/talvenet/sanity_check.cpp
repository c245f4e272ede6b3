/*
 * Filters parsed SIP messages before they reach the transaction layer. sanityCheck wraps the
 * message in a Check, tests the mandatory headers, and then runs either the request chain or the
 * response chain, stopping at the first failure. Request checks may answer through reply, which
 * writes a response straight to the transport without creating a transaction. Response checks only
 * log, since a response is not itself answered.
 */
#include "talvenet/sanity_check.h"

#include "talvenet/constants.h"
#include "talvenet/incoming_message.h"
#include "talvenet/logger.h"
#include "talvenet/socket_transport.h"
#include "talvenet/transactions/server_transactions.h"
#include "talvenet/transactions/transaction_bag.h"
#include "talvenet/user_agent_interface.h"
#include "talvenet/utils.h"

#include <charconv>

namespace talvenet {

namespace {

struct Check
{
    IncomingMessage &message;
    // reply and the request checks dereference this without a test, so they may run only when it
    // is set.
    IncomingRequest *request; // none for a response
    UserAgentInterface &ua;
    const TransactionBag &bag;
    SocketTransport *transport;

    void reply(int code) const
    {
        const auto phrase = reasonPhrase(code);
        std::string text = "SIP/2.0 " + std::to_string(code) + " " +
                           std::string(phrase.value_or(std::string_view())) + "\r\n";
        // Every Via is copied in its received order, because the response finds its way back along
        // them.
        for (const std::string &via : request->getHeaders("via"))
            text += "Via: " + via + "\r\n";
        std::string to = request->getHeader("to").value_or(std::string());
        // A To tag already present is kept; otherwise a new one is added, as a final response
        // needs a tag.
        if (!request->to_tag)
            to += ";tag=" + newTag();
        text += "To: " + to + "\r\n";
        text += "From: " + request->getHeader("from").value_or(std::string()) + "\r\n";
        text += "Call-ID: " + request->call_id.value_or(std::string()) + "\r\n";
        const std::string method =
            request->method ? std::string(SipMethodHelper::getName(*request->method)) : "";
        text += "CSeq: " + std::to_string(request->cseq.value_or(0)) + " " + method + "\r\n";
        text += "\r\n";
        if (!transport)
            return;
        // A failed send is only logged, so the check still returns false to its caller in the
        // usual way.
        try {
            transport->send(text);
        } catch (const std::exception &e) {
            logger().debug(std::string("sanity check reply not sent: ") + e.what());
        }
    }

    // Failing here sends no reply, even for a request: reply copies its own headers from these
    // fields.
    bool minimumHeaders() const
    {
        for (const char *name : {"from", "to", "call_id", "cseq", "via"}) {
            if (!message.hasHeader(headerize(name))) {
                logger().debug(std::string("missing mandatory header field : ") + name +
                               ", dropping the response");
                return false;
            }
        }
        return true;
    }

    // A request without a Via branch cannot be matched to a transaction or told apart from
    // another branchless request; it is refused before the transaction layer.
    bool viaBranch() const
    {
        if (request->via_branch && !request->via_branch->empty())
            return true;
        reply(400);
        return false;
    }

    bool rfc3261_8_2_2_1() const
    {
        // The scheme must be exactly "sip"; a To with "tel", or no parsed To at all, gets 416.
        if (request->to && request->to->uri().scheme() == "sip")
            return true;
        reply(416);
        return false;
    }

    // Detects a request of our own coming back. With prefix "abcde", an incoming Call-ID
    // "abcde123" without a To tag gets 482. Requests inside a dialog carry a To tag and pass,
    // since there our own Call-ID is expected.
    bool rfc3261_16_3_4() const
    {
        if (request->to_tag)
            return true;
        const std::string &prefix = ua.configuration().call_id_prefix;
        const std::string callId = request->call_id.value_or(std::string());
        // A Call-ID shorter than the prefix was not made by this user agent.
        if (prefix.empty() || callId.size() < prefix.size() ||
            callId.compare(0, prefix.size(), prefix) != 0)
            return true;
        reply(482);
        return false;
    }

    // A declared 10 with a length of 8 is true; with 12 it is false, so surplus bytes are
    // accepted. A missing or unreadable Content-Length counts as 0 and cannot fail.
    bool bodyShorterThanContentLength() const
    {
        std::int64_t declared = 0;
        if (auto value = message.getHeader("content-length")) {
            const char *begin = value->data();
            const char *end = begin + value->size();
            // from_chars does not skip leading blanks, so they are stepped over first.
            while (begin < end && (*begin == ' ' || *begin == '\t'))
                ++begin;
            if (std::from_chars(begin, end, declared).ec != std::errc())
                declared = 0;
        }
        const auto length = message.body ? str_utf8_length(*message.body) : 0;
        return std::int64_t(length) < declared;
    }

    bool rfc3261_18_3_request() const
    {
        if (!bodyShorterThanContentLength())
            return true;
        reply(400);
        return false;
    }

    // Finds merged requests: the same From tag, Call-ID and CSeq as a pending server transaction,
    // but arriving under another branch, which happens when a proxy forks one request along two
    // paths. The branch lookup must come first, since a plain retransmission would match all three
    // fields as well and be answered 482.
    bool rfc3261_8_2_2_2() const
    {
        if (request->to_tag)
            return true;
        const TransactionKind kind = request->method == SipMethod::INVITE
                                         ? TransactionKind::InviteServer
                                         : TransactionKind::NonInviteServer;
        if (request->via_branch && bag.getTransaction(kind, *request->via_branch))
            return false; // a retransmission of a request already being handled
        bool failed = false;
        for (const auto &transaction : bag.getAll(kind)) {
            const auto *server = dynamic_cast<const ServerTransaction *>(transaction.get());
            if (!server || !server->request)
                continue;
            const IncomingRequest &pending = *server->request;
            if (pending.from_tag == request->from_tag && pending.call_id == request->call_id &&
                pending.cseq == request->cseq) {
                reply(482);
                failed = true;
            }
        }
        return !failed;
    }

    // The only Via left should be our own; a second one means the response was meant for another
    // element.
    bool rfc3261_8_1_3_3() const
    {
        if (message.getHeaders("via").size() < 2)
            return true;
        logger().debug(
            "more than one Via header field present in the response, dropping the response");
        return false;
    }

    bool rfc3261_18_3_response() const
    {
        if (!bodyShorterThanContentLength())
            return true;
        logger().debug("message body length is lower than the value in Content-Length header "
                       "field, dropping the response");
        return false;
    }
};

} // namespace

bool sanityCheck(IncomingMessage &message, UserAgentInterface &ua, const TransactionBag &bag,
                 SocketTransport *transport)
{
    // The cast gives null for a response, and that null selects the chain below.
    Check check{message, dynamic_cast<IncomingRequest *>(&message), ua, bag, transport};
    if (!check.minimumHeaders())
        return false;
    if (check.request) {
        return check.viaBranch() && check.rfc3261_8_2_2_1() && check.rfc3261_16_3_4() &&
               check.rfc3261_18_3_request() && check.rfc3261_8_2_2_2();
    }
    return check.rfc3261_8_1_3_3() && check.rfc3261_18_3_response();
}

} // namespace talvenet
