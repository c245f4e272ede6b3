// Parse rate of received SIP text: six messages of everyday PBX traffic (an INVITE with SDP, its
// 200 OK, a REGISTER, a 401 challenge, a NOTIFY and an OPTIONS), as they arrive in WebSocket
// frames, and one message of each other shape of PBX and trunk traffic (shape-*.sip). Each
// benchmark prints messages per second (items_per_second) and the heap allocations per message; run
// build/bench/halvestra_bench --benchmark_filter=Parse.
#include "support/allocation_count.h"
#include "talvenet/grammar/grammar.h"
#include "talvenet/incoming_message.h"
#include "talvenet/parser.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::string seed(const char *name)
{
    std::ifstream file(std::string(HALVESTRA_SOURCE_DIR) + "/fuzz/corpus/sip_message/" + name,
                       std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

const std::vector<std::string> &everydayTraffic()
{
    static const std::vector<std::string> messages = {
        seed("seed-invite-sdp.sip"), seed("seed-200-invite.sip"), seed("seed-register.sip"),
        seed("seed-401.sip"),        seed("seed-notify.sip"),     seed("seed-options.sip")};
    return messages;
}

// Every stored header that has a rule of its name, parsed as a layer above would ask for it.
// Names without a rule (User-Agent, Allow, ...) are learnt once and skipped afterwards, as a
// caller that knows them would.
void parseEveryHeader(talvenet::IncomingMessage &message)
{
    static std::vector<std::string> withoutRule;
    for (const auto &[name, entries] : message.headers) {
        if (std::find(withoutRule.begin(), withoutRule.end(), name) != withoutRule.end())
            continue;
        try {
            message.parseHeader(name);
        } catch (const std::invalid_argument &) {
            withoutRule.push_back(name);
        }
    }
}

void parseMessages(benchmark::State &state, const std::vector<std::string> &messages,
                   bool everyHeader)
{
    talvenet::Grammar::setOutputSink([](std::string_view) {});
    for (const std::string &text : messages) {
        auto message = talvenet::parseMessage(text, nullptr);
        if (!message) {
            state.SkipWithError("a message of the set does not parse");
            return;
        }
        parseEveryHeader(*message);
    }
    std::int64_t parsed = 0;
    const std::int64_t before = bench::allocations;
    for (auto _ : state) {
        for (const std::string &text : messages) {
            auto message = talvenet::parseMessage(text, nullptr);
            if (everyHeader)
                parseEveryHeader(*message);
            benchmark::DoNotOptimize(message);
        }
        parsed += std::int64_t(messages.size());
    }
    state.SetItemsProcessed(parsed);
    state.counters["allocs_per_msg"] = benchmark::Counter(
        double(bench::allocations - before) / double(std::max<std::int64_t>(parsed, 1)));
    talvenet::Grammar::setOutputSink(nullptr);
}

void BM_ParseEverydayTraffic(benchmark::State &state)
{
    parseMessages(state, everydayTraffic(), false);
}
BENCHMARK(BM_ParseEverydayTraffic);

void BM_ParseEverydayTrafficEveryHeader(benchmark::State &state)
{
    parseMessages(state, everydayTraffic(), true);
}
BENCHMARK(BM_ParseEverydayTrafficEveryHeader);

// The other shapes of PBX and trunk traffic, one message each, every header parsed.
void BM_ParseShape(benchmark::State &state, const char *file)
{
    const std::vector<std::string> message = {seed(file)};
    parseMessages(state, message, true);
}
BENCHMARK_CAPTURE(BM_ParseShape, user_phone, "shape-user-phone.sip");
BENCHMARK_CAPTURE(BM_ParseShape, ipv6, "shape-ipv6.sip");
BENCHMARK_CAPTURE(BM_ParseShape, escaped_user, "shape-escaped-user.sip");
BENCHMARK_CAPTURE(BM_ParseShape, maddr_method, "shape-maddr-method.sip");
BENCHMARK_CAPTURE(BM_ParseShape, uri_replaces, "shape-uri-replaces.sip");
BENCHMARK_CAPTURE(BM_ParseShape, uri_subject, "shape-uri-subject.sip");
BENCHMARK_CAPTURE(BM_ParseShape, utf8_display, "shape-utf8-display.sip");
BENCHMARK_CAPTURE(BM_ParseShape, bare_address, "shape-bare-address.sip");
BENCHMARK_CAPTURE(BM_ParseShape, contact_star, "shape-contact-star.sip");

} // namespace
