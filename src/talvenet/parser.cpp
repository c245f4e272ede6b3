#include "talvenet/parser.h"

#include "talvenet/exceptions.h"
#include "talvenet/grammar/grammar.h"
#include "talvenet/incoming_message.h"
#include "talvenet/logger.h"
#include "talvenet/utils.h"

#include <limits>

namespace talvenet {

namespace {

bool isWhite(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

std::string_view trim(std::string_view text)
{
    while (!text.empty() && isWhite(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isWhite(text.back()))
        text.remove_suffix(1);
    return text;
}

// A decimal integer with an optional sign; none for anything else or a value out of range.
std::optional<std::int64_t> parseInteger(std::string_view text)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        if (value > (std::numeric_limits<std::int64_t>::max() - (c - '0')) / 10)
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

// The entries of a Contact or Record-Route parse: one {raw, parsed} per address.
std::vector<HeaderEntry> entriesOf(const GValue &value)
{
    std::vector<HeaderEntry> out;
    if (value.isParsedData())
        return value.parsedData()->header_entries;
    if (!value.isList())
        return out;
    for (const GValue &element : value.list()) {
        if (!element.isMap())
            continue;
        const GValue *raw = element.map().find("raw");
        const GValue *parsed = element.map().find("parsed");
        out.push_back(
            {raw && raw->isString() ? raw->str() : std::string(), parsed ? *parsed : GValue()});
    }
    return out;
}

// The ParsedData record of a header rule's value, when it returns one.
const ParsedData *recordOf(const GValue &value)
{
    return value.isParsedData() ? value.parsedData().get() : nullptr;
}

std::shared_ptr<NameAddrHeader> nameAddrOf(const GValue &value)
{
    return value.isNameAddrHeader() ? value.nameAddrHeader() : nullptr;
}

} // namespace

namespace message_parser {

std::int64_t getHeader(std::string_view data, std::size_t start)
{
    if (data.size() >= start + 2 && data.compare(start, 2, "\r\n") == 0)
        return kEndOfHeaders;
    std::size_t from = start;
    while (true) {
        const std::size_t crlf = data.find("\r\n", from);
        if (crlf == std::string_view::npos)
            return kMalformed;
        if (data.size() >= crlf + 4 && data.compare(crlf + 2, 2, "\r\n") == 0)
            return std::int64_t(crlf);
        if (data.size() > crlf + 2 && isWhite(data[crlf + 2])) {
            from = crlf + 2; // a folded continuation of the same header
            continue;
        }
        return std::int64_t(crlf);
    }
}

std::optional<std::string> parseHeader(IncomingMessage &message, std::string_view data,
                                       std::size_t start, std::size_t end)
{
    const std::string_view line = data.substr(start, end - start);
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return std::string("error parsing header \"") + std::string(trim(line)) + "\"";
    const std::string name(trim(line.substr(0, colon)));
    const std::string value(trim(line.substr(colon + 1)));
    const std::string error = "error parsing header \"" + name + "\"";
    const std::string lower = asciiLower(name);

    // Stores the value under `canonical` and parses it through the message, so the result is
    // cached in its entry; a failed parse removes the entry and fails the message.
    auto setAndParse = [&](const char *canonical) -> std::optional<GValue> {
        message.setHeader(canonical, value);
        GValue parsed = message.parseHeader(canonical);
        if (parsed.isNull())
            return std::nullopt;
        return parsed;
    };
    auto storeEntries = [&](const char *canonical, const char *rule) -> bool {
        GValue parsed;
        try {
            parsed = Grammar::parse(value, rule);
        } catch (const FormatException &) {
            return false;
        }
        for (auto &entry : entriesOf(parsed))
            message.headers[canonical].push_back(std::move(entry));
        return true;
    };

    if (lower == "via" || lower == "v") {
        const bool first = !message.hasHeader("Via");
        message.addHeader("Via", value);
        if (first) {
            const GValue parsed = message.parseHeader("Via");
            const ParsedData *record = recordOf(parsed);
            if (!record)
                return error;
            message.via_branch = record->branch;
        }
    } else if (lower == "from" || lower == "f") {
        auto parsed = setAndParse("From");
        if (!parsed || !nameAddrOf(*parsed))
            return error;
        message.from = nameAddrOf(*parsed);
        message.from_tag = message.from->getParam("tag");
    } else if (lower == "to" || lower == "t") {
        auto parsed = setAndParse("To");
        if (!parsed || !nameAddrOf(*parsed))
            return error;
        message.to = nameAddrOf(*parsed);
        message.to_tag = message.to->getParam("tag");
    } else if (lower == "record-route") {
        if (!storeEntries("Record-Route", "Record_Route"))
            return error;
    } else if (lower == "call-id" || lower == "i") {
        if (!setAndParse("Call-ID"))
            return error;
        message.call_id = value;
    } else if (lower == "contact" || lower == "m") {
        if (!storeEntries("Contact", "Contact"))
            return error;
    } else if (lower == "content-length" || lower == "l") {
        if (!setAndParse("Content-Length"))
            return error;
    } else if (lower == "content-type" || lower == "c") {
        if (!setAndParse("Content-Type"))
            return error;
    } else if (lower == "cseq") {
        auto parsed = setAndParse("CSeq");
        const ParsedData *record = parsed ? recordOf(*parsed) : nullptr;
        if (!record)
            return error;
        message.cseq = record->cseq;
        if (dynamic_cast<IncomingResponse *>(&message))
            message.method = SipMethodHelper::fromString(record->method_text);
    } else if (lower == "max-forwards") {
        if (!setAndParse("Max-Forwards"))
            return error;
    } else if (lower == "www-authenticate") {
        if (!setAndParse("WWW-Authenticate"))
            return error;
    } else if (lower == "proxy-authenticate") {
        if (!setAndParse("Proxy-Authenticate"))
            return error;
    } else if (lower == "session-expires" || lower == "x") {
        auto parsed = setAndParse("Session-Expires");
        const ParsedData *record = parsed ? recordOf(*parsed) : nullptr;
        if (!record)
            return error;
        message.session_expires = record->expires;
        message.session_expires_refresher = record->refresher;
    } else if (lower == "refer-to" || lower == "r") {
        auto parsed = setAndParse("Refer-To");
        if (!parsed)
            return error;
        message.refer_to = *parsed;
    } else if (lower == "replaces") {
        auto parsed = setAndParse("Replaces");
        if (!parsed)
            return error;
        message.replaces = *parsed;
    } else if (lower == "event" || lower == "o") {
        auto parsed = setAndParse("Event");
        if (!parsed)
            return error;
        message.event = *parsed;
    } else {
        message.addHeader(name, value);
    }
    return std::nullopt;
}

} // namespace message_parser

std::shared_ptr<IncomingMessage> parseMessage(const std::string &data, UserAgentInterface *ua)
{
    const std::size_t firstCrlf = data.find("\r\n");
    if (firstCrlf == std::string::npos) {
        logger().error("parseMessage() | no CRLF found, not a SIP message");
        return nullptr;
    }
    const std::string firstLine = data.substr(0, firstCrlf);
    GValue first;
    try {
        first = Grammar::parse(firstLine, "Request_Response");
    } catch (const FormatException &) {
        first = GValue();
    }
    const ParsedData *record = recordOf(first);
    if (!record) {
        logger().error("parseMessage() | error parsing first line of SIP message: \"" + firstLine +
                       "\"");
        return nullptr;
    }

    std::shared_ptr<IncomingMessage> message;
    if (!record->status_code) {
        auto request = std::make_shared<IncomingRequest>(ua);
        request->method = SipMethodHelper::fromString(record->method_text);
        request->ruri = record->uri;
        message = request;
    } else {
        auto response = std::make_shared<IncomingResponse>();
        response->status_code = record->status_code;
        response->reason_phrase = record->reason_phrase;
        message = response;
    }
    message->data = data;

    std::size_t start = firstCrlf + 2;
    while (true) {
        const std::int64_t end = message_parser::getHeader(data, start);
        if (end == message_parser::kMalformed) {
            logger().error("parseMessage() | malformed message");
            return nullptr;
        }
        if (end == message_parser::kEndOfHeaders)
            break;
        if (auto error = message_parser::parseHeader(*message, data, start, std::size_t(end))) {
            logger().error("parseMessage() |" + *error);
            return nullptr;
        }
        start = std::size_t(end) + 2;
    }

    const std::size_t bodyStart = start + 2;
    const std::string rest = bodyStart <= data.size() ? data.substr(bodyStart) : std::string();
    const auto contentLength = message->getHeader("Content-Length");
    if (!contentLength) {
        message->body = rest;
    } else {
        const std::int64_t declared = parseInteger(*contentLength).value_or(0);
        if (declared > 0) {
            // Over a message transport the frame is the message: the declared length does not
            // cut the body, it is only checked.
            message->body = rest;
            const std::size_t actual = str_utf8_length(rest);
            if (std::int64_t(actual) != declared)
                logger().warning(
                    (message->method ? toString(*message->method) : std::string("null")) +
                    " received with content-length: " + std::to_string(declared) +
                    " but actual length is: " + std::to_string(actual));
        }
    }
    return message;
}

} // namespace talvenet
