/*
 * Turns one SIP text into a request or response object. The first line goes through the grammar
 * and decides the type; the text then moves into the message, and getHeader and parseHeader walk
 * its headers in turn until an empty line, after which the rest is the body. Headers listed in a
 * table are matched by full or compact name, stored under their canonical name and mostly parsed
 * at once; others are kept as raw text. A single header that fails to parse makes the whole
 * message fail. The views used along the way point into the message's own data, so that string
 * must not change while the headers are read.
 */
#include "talvenet/parser.h"

#include "talvenet/exceptions.h"
#include "talvenet/grammar/fast/fast_paths.h"
#include "talvenet/grammar/grammar.h"
#include "talvenet/incoming_message.h"
#include "talvenet/logger.h"
#include "talvenet/utils.h"

#include <limits>

namespace talvenet {

namespace {

// Carriage return and line feed count as white here, so getHeader has to look for an empty line
// before it looks for a folded one.
bool isWhite(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// The result is a view into the caller's characters, so it lives no longer than they do; text that
// is all white gives an empty view.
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
    // A lone sign ends up here, so "+" and "-" are refused just like empty text.
    if (text.empty())
        return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        // Tests for overflow before the multiplication, as signed overflow is undefined. With
        // value 922337203685477580, a next digit 7 passes and gives the largest int64, while 8
        // lowers the limit to 922337203685477579 and is refused.
        if (value > (std::numeric_limits<std::int64_t>::max() - (c - '0')) / 10)
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

// The entries of a Contact or Record-Route parse: one {raw, parsed} per address.
HeaderEntries entriesOf(const GrammarValue &value)
{
    // The grammar gives addresses in two shapes: a record that already holds header entries, or a
    // list of maps with "raw" and "parsed" keys. Any other shape yields no entries, and
    // parseHeader then stores no header.
    HeaderEntries out;
    if (value.isParsedData()) {
        for (const HeaderEntry &entry : value.parsedData()->header_entries)
            out.push_back(entry);
        return out;
    }
    if (!value.isList())
        return out;
    for (const GrammarValue &element : value.list()) {
        if (!element.isMap())
            continue;
        // A missing key does not drop the address: the entry gets an empty text or an empty value
        // in its place.
        const GrammarValue *raw = element.map().find("raw");
        const GrammarValue *parsed = element.map().find("parsed");
        out.push_back({raw && raw->isString() ? raw->str() : std::string(),
                       parsed ? *parsed : GrammarValue()});
    }
    return out;
}

// The ParsedData record of a header rule's value, when it returns one.
const ParsedData *recordOf(const GrammarValue &value)
{
    // The pointer is borrowed from the value, so the value must outlive its use; parseHeader takes
    // null as a parse failure.
    return value.isParsedData() ? value.parsedData().get() : nullptr;
}

// Null for any other kind of value, which is how parseHeader notices a From or To that did not
// produce an address.
std::shared_ptr<NameAddrHeader> nameAddrOf(const GrammarValue &value)
{
    return value.isNameAddrHeader() ? value.nameAddrHeader() : nullptr;
}

} // namespace

namespace message_parser {

std::int64_t getHeader(std::string_view data, std::size_t start)
{
    // The bound is checked before the characters are read, so an index at or past the end of the
    // data is simply no CRLF.
    const auto crlfAt = [data](std::size_t i) {
        return i + 2 <= data.size() && data[i] == '\r' && data[i + 1] == '\n';
    };
    if (crlfAt(start))
        return kEndOfHeaders;
    std::size_t from = start;
    while (true) {
        const std::size_t crlf = data.find("\r\n", from);
        if (crlf == std::string_view::npos)
            return kMalformed;
        // An empty line must be recognised before the folding test below: its carriage return is
        // white, so the header would otherwise run on into the end of the headers and the body.
        if (crlfAt(crlf + 2))
            return std::int64_t(crlf);
        // In "A: b\r\n c\r\nD" the first CRLF is at 4 and a space follows at 6, so the search
        // resumes there and the header ends at 8.
        if (data.size() > crlf + 2 && isWhite(data[crlf + 2])) {
            from = crlf + 2; // a folded continuation of the same header
            continue;
        }
        return std::int64_t(crlf);
    }
}

namespace {

// The headers the stack reads at once: their canonical name, the start rule of their value and
// how the value is kept.
enum class Kind {
    via,
    from,
    to,
    recordRoute,
    callId,
    contact,
    plain, // stored and parsed; the message reads nothing more from it
    cseq,
    sessionExpires,
    referTo,
    replaces,
    event,
};

// One row of the lookup table. The canonical name is also the key in the message's header map, so
// a compact and a full spelling land in the same place.
struct KnownHeader
{
    // Must be written in lower case, because sameLetters folds only the received name.
    std::string_view lowerName;
    char compact; // 0 when the header has no compact form
    std::string_view canonical;
    std::string_view rule;
    Kind kind;
};

// No name or compact letter occurs twice, so the order of the rows does not affect the match. A
// new header that needs more than storing and parsing also needs its own Kind and a case in
// parseHeader.
constexpr KnownHeader knownHeaders[] = {
    {"via", 'v', "Via", "Via", Kind::via},
    {"from", 'f', "From", "From", Kind::from},
    {"to", 't', "To", "To", Kind::to},
    {"record-route", 0, "Record-Route", "Record_Route", Kind::recordRoute},
    {"call-id", 'i', "Call-ID", "Call_ID", Kind::callId},
    {"contact", 'm', "Contact", "Contact", Kind::contact},
    {"content-length", 'l', "Content-Length", "Content_Length", Kind::plain},
    {"content-type", 'c', "Content-Type", "Content_Type", Kind::plain},
    {"cseq", 0, "CSeq", "CSeq", Kind::cseq},
    {"max-forwards", 0, "Max-Forwards", "Max_Forwards", Kind::plain},
    {"www-authenticate", 0, "WWW-Authenticate", "WWW_Authenticate", Kind::plain},
    {"proxy-authenticate", 0, "Proxy-Authenticate", "Proxy_Authenticate", Kind::plain},
    {"session-expires", 'x', "Session-Expires", "Session_Expires", Kind::sessionExpires},
    {"refer-to", 'r', "Refer-To", "Refer_To", Kind::referTo},
    {"replaces", 0, "Replaces", "Replaces", Kind::replaces},
    {"event", 'o', "Event", "Event", Kind::event},
};

// Folds ASCII letters only, so the result does not depend on the locale: adding 32 turns 'V' (86)
// into 'v' (118).
bool sameLetters(std::string_view name, std::string_view lowerName)
{
    if (name.size() != lowerName.size())
        return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c + 32);
        if (c != lowerName[i])
            return false;
    }
    return true;
}

const KnownHeader *knownHeader(std::string_view name)
{
    if (name.empty())
        return nullptr;
    // Setting bit 0x20 lowers an ASCII letter. It also means the result is never 0, so rows
    // without a compact form cannot match a one-letter name.
    const char first = char(name[0] | 0x20);
    for (const KnownHeader &header : knownHeaders) {
        // A one-letter name is compared with compact forms alone. For longer names the first
        // letter is a quick filter before the full comparison.
        if (name.size() == 1 ? header.compact == first
                             : header.lowerName[0] == first && sameLetters(name, header.lowerName))
            return &header;
    }
    return nullptr;
}

// The value parsed with the header's rule; none when it does not parse (or an address rule
// could not build its header).
std::optional<GrammarValue> parsedValue(std::string_view value, std::string_view rule)
{
    try {
        GrammarValue parsed = Grammar::parse(value, rule);
        // Failure comes in three forms: an exception, a null value or the integer -1. All become
        // an empty optional, so the caller has one case to test.
        if (parsed.isNull() || (parsed.isInt() && parsed.toInt() == -1))
            return std::nullopt;
        return parsed;
    } catch (const FormatException &) {
        return std::nullopt;
    }
}

} // namespace

std::optional<std::string> parseHeader(IncomingMessage &message, std::string_view data,
                                       std::size_t start, std::size_t end)
{
    const std::string_view line = data.substr(start, end - start);
    // The first colon splits the line; later ones, as in a SIP URI, belong to the value.
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return "error parsing header \"" + std::string(trim(line)) + "\"";
    // Trimming allows white space before the colon, so "Via : x" is still found as Via.
    const std::string_view name = trim(line.substr(0, colon));
    const std::string_view value = trim(line.substr(colon + 1));
    const KnownHeader *known = knownHeader(name);
    if (!known) {
        // Headers outside the table are stored unparsed and cannot fail.
        message.addHeader(name, std::string(value));
        return std::nullopt;
    }
    const auto error = [&] { return "error parsing header \"" + std::string(name) + "\""; };

    // Only the first Via is parsed; the others wait until someone asks.
    const bool firstVia = known->kind == Kind::via && !message.headers.find(known->canonical);
    if (known->kind == Kind::via && !firstVia) {
        message.addCanonicalHeader(known->canonical, std::string(value));
        return std::nullopt;
    }
    // Contact and Record-Route keep one entry per address.
    if (known->kind == Kind::contact || known->kind == Kind::recordRoute) {
        // An empty optional from the fast path means it could not handle the value, not that the
        // value is wrong; the full grammar then decides, and only its exception is an error.
        std::optional<HeaderEntries> found =
            fast::addressEntries(value, known->kind == Kind::contact);
        if (!found) {
            try {
                found = entriesOf(Grammar::parse(value, known->rule));
            } catch (const FormatException &) {
                return error();
            }
        }
        // "*" has no address: no entry, and so no header.
        if (found->empty())
            return std::nullopt;
        // Indexing creates the map entry, so this comes after the empty check. Addresses from
        // repeated header lines are appended in the order received: one line with two Contacts and
        // another with one give three entries.
        HeaderEntries &stored = message.headers[known->canonical];
        if (stored.empty()) {
            stored = std::move(*found);
        } else {
            for (HeaderEntry &entry : *found)
                stored.push_back(std::move(entry));
        }
        return std::nullopt;
    }
    std::optional<GrammarValue> parsed = parsedValue(value, known->rule);
    if (!parsed) {
        if (logger().isEnabled(LogLevel::debug))
            logger().debug("error parsing \"" + std::string(known->canonical) +
                           "\" header field with value \"" + std::string(value) + "\"");
        return error();
    }
    HeaderEntry &entry = known->kind == Kind::via
                             ? message.addCanonicalHeader(known->canonical, std::string(value))
                             : message.setCanonicalHeader(known->canonical, std::string(value));
    // The parsed value is moved into the stored entry first; the cases below read it through a
    // reference to that entry, not from the emptied local.
    entry.parsed = std::move(*parsed);
    const GrammarValue &stored = entry.parsed;

    switch (known->kind) {
    case Kind::via: {
        const ParsedData *record = recordOf(stored);
        if (!record)
            return error();
        message.via_branch = record->branch;
        break;
    }
    case Kind::from:
        if (!nameAddrOf(stored))
            return error();
        message.from = nameAddrOf(stored);
        message.from_tag = message.from->getParam("tag");
        break;
    case Kind::to:
        if (!nameAddrOf(stored))
            return error();
        message.to = nameAddrOf(stored);
        message.to_tag = message.to->getParam("tag");
        break;
    case Kind::callId:
        message.call_id = std::string(value);
        break;
    case Kind::cseq: {
        const ParsedData *record = recordOf(stored);
        if (!record)
            return error();
        message.cseq = record->cseq;
        // A response has no method in its first line, so it takes the one from CSeq. A request
        // keeps the method of its request line.
        if (dynamic_cast<IncomingResponse *>(&message))
            message.method = SipMethodHelper::fromString(record->method_text);
        break;
    }
    case Kind::sessionExpires: {
        const ParsedData *record = recordOf(stored);
        if (!record)
            return error();
        message.session_expires = record->expires;
        message.session_expires_refresher = record->refresher;
        break;
    }
    case Kind::referTo:
        message.refer_to = stored;
        break;
    case Kind::replaces:
        message.replaces = stored;
        break;
    case Kind::event:
        message.event = stored;
        break;
    case Kind::recordRoute:
    case Kind::contact:
    case Kind::plain:
        break;
    }
    return std::nullopt;
}

} // namespace message_parser

std::shared_ptr<IncomingMessage> parseMessage(const std::string &data, UserAgentInterface *ua)
{
    // The temporary copy selects the overload that takes ownership, so the caller's string stays
    // intact.
    return parseMessage(std::string(data), ua);
}

std::shared_ptr<IncomingMessage> parseMessage(std::string &&received, UserAgentInterface *ua)
{
    const std::size_t firstCrlf = received.find("\r\n");
    if (firstCrlf == std::string::npos) {
        logger().error("parseMessage() | no CRLF found, not a SIP message");
        return nullptr;
    }
    // This view points into the received string, so it may be used only until that string is moved
    // into the message below.
    const std::string_view firstLine = std::string_view(received).substr(0, firstCrlf);
    GrammarValue first;
    try {
        first = Grammar::parse(firstLine, "Request_Response");
    } catch (const FormatException &) {
        first = GrammarValue();
    }
    // Borrowed from the parsed first line, which therefore has to stay in scope while the message
    // is filled.
    const ParsedData *record = recordOf(first);
    if (!record) {
        logger().error("parseMessage() | error parsing first line of SIP message: \"" +
                       std::string(firstLine) + "\"");
        return nullptr;
    }

    std::shared_ptr<IncomingMessage> message;
    // A first line without a status code is a request line; one with a status code is a status
    // line.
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
    message->data = std::move(received);
    // Taken after the move, since a short string keeps its characters inside the object and an
    // earlier view would point at the old one. Offsets such as firstCrlf remain valid.
    const std::string_view data = message->data;
    message->headers.reserve(16);

    std::size_t start = firstCrlf + 2;
    while (true) {
        // Text that stops after a header's CRLF, with no empty line, finds no further CRLF here
        // and is rejected as malformed.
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

    // start is at the empty line, whose two characters are skipped. For "A: b\r\n\r\nhi", were the
    // header at offset 0, its CRLF is at 4, the empty line at 6 and the body at 8.
    const std::size_t bodyStart = start + 2;
    const std::string_view rest =
        bodyStart <= data.size() ? data.substr(bodyStart) : std::string_view();
    // The table's canonical name is the key, so a length sent in the compact form "l" is found
    // too.
    const auto *contentLength = message->headers.find("Content-Length");
    if (!contentLength || contentLength->empty()) {
        message->body = std::string(rest);
    } else {
        // A length that cannot be read counts as 0, and for 0 or less the body is not assigned,
        // even if text follows the headers.
        const std::int64_t declared = parseInteger(contentLength->front().raw).value_or(0);
        if (declared > 0) {
            // Over a message transport the frame is the message: the declared length does not
            // cut the body, it is only checked.
            message->body = std::string(rest);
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
