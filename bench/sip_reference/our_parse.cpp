// The SIP stack as the third parser of the reference harness (ref_parse, beside libosip2 and
// sofia-sip; its contract is our_parse.h there), through the path a received message takes:
// parseMessage() reads the start line and stores every header, parsing at once those the stack
// needs first; then every stored entry not parsed yet is parsed with the start rule of its header
// through Grammar::parse, as IncomingMessage::parseHeader does when a layer asks. Headers without
// a rule (User-Agent, Allow, Referred-By, ...) stay text, as they do for the stack.
//
// Every allocation of operator new on the parsing thread is counted; at exit the adapter prints
// the allocations per parsed message ("ours allocs_per_msg=..."). The references allocate with
// malloc and are not counted. Run through bench/sip_reference.sh.
#include "our_parse.h"

#include "../support/allocation_count.h"

#include "talvenet/exceptions.h"
#include "talvenet/grammar/grammar.h"
#include "talvenet/incoming_message.h"
#include "talvenet/parser.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <unordered_map>

namespace {

using namespace talvenet;

struct Tally
{
    std::size_t messages = 0;
    std::size_t allocations = 0;
    ~Tally()
    {
        if (messages)
            std::fprintf(stderr, "ours allocs_per_msg=%.1f\n", double(allocations) / messages);
    }
};
Tally tally;

// The start rule of a stored header's canonical name ("Call-ID" -> "Call_ID"); empty for a name
// without one, learnt from parseHeader once per name.
const std::string &ruleOf(IncomingMessage &message, const std::string &canonical)
{
    static std::unordered_map<std::string, std::string> known;
    if (const auto found = known.find(canonical); found != known.end())
        return found->second;
    std::string rule = canonical;
    std::replace(rule.begin(), rule.end(), '-', '_');
    try {
        message.parseHeader(canonical);
    } catch (const std::invalid_argument &) {
        rule.clear();
    }
    return known.emplace(canonical, std::move(rule)).first->second;
}

int parseAll(const char *data, std::size_t len)
{
    std::shared_ptr<IncomingMessage> message = parseMessage(std::string(data, len), nullptr);
    if (!message)
        return 1;
    for (auto &[name, entries] : message->headers) {
        if (std::none_of(entries.begin(), entries.end(),
                         [](const HeaderEntry &entry) { return entry.parsed.isNull(); }))
            continue; // parsed by parseMessage already
        const std::string &rule = ruleOf(*message, name);
        if (rule.empty())
            continue;
        for (HeaderEntry &entry : entries) {
            if (!entry.parsed.isNull())
                continue;
            try {
                entry.parsed = Grammar::parse(entry.raw, rule);
            } catch (const FormatException &) {
                return 1;
            }
            if (entry.parsed.isInt() && entry.parsed.toInt() == -1)
                return 1; // an address rule's "no valid address" marker
        }
    }
    if (!message->from || !message->to || !message->call_id || !message->cseq ||
        !message->hasHeader("Via"))
        return 1;
    std::int64_t declared = 0;
    if (const auto *entries = message->headers.find("Content-Length")) {
        if (entries->empty() || !entries->front().parsed.isInt())
            return 1;
        declared = entries->front().parsed.toInt();
    }
    const std::size_t body = message->body ? message->body->size() : 0;
    return std::int64_t(body) == declared ? 0 : 1;
}

} // namespace

void our_parse_init()
{
    Grammar::setOutputSink([](std::string_view) {}); // no diagnostics while timing
}

int our_parse(const char *data, std::size_t len)
{
    const std::int64_t before = bench::allocations;
    const int result = parseAll(data, len);
    tally.allocations += std::size_t(bench::allocations - before);
    ++tally.messages;
    return result;
}
