// Parse rate of received SIP text: a WebRTC INVITE with SDP and a 200 OK to REGISTER, as they
// arrive in WebSocket frames. Prints messages per second; run build/bench/halvestra_bench.
#include "talvenet/grammar/grammar.h"
#include "talvenet/incoming_message.h"
#include "talvenet/parser.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

std::string seed(const char *name)
{
    std::ifstream file(std::string(HALVESTRA_SOURCE_DIR) + "/fuzz/corpus/sip_message/" + name,
                       std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

void parseRepeatedly(benchmark::State &state, const std::string &text)
{
    talvenet::Grammar::setOutputSink([](std::string_view) {});
    try {
        talvenet::parseMessage(text, nullptr);
    } catch (const std::invalid_argument &e) {
        state.SkipWithError(e.what()); // the grammar lacks a rule this message needs
        return;
    }
    for (auto _ : state) {
        auto message = talvenet::parseMessage(text, nullptr);
        benchmark::DoNotOptimize(message);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * std::int64_t(text.size()));
}

void BM_ParseInviteWithSdp(benchmark::State &state)
{
    parseRepeatedly(state, seed("seed-invite-sdp.sip"));
}
BENCHMARK(BM_ParseInviteWithSdp);

void BM_Parse200ToRegister(benchmark::State &state)
{
    parseRepeatedly(state, seed("seed-200-register.sip"));
}
BENCHMARK(BM_Parse200ToRegister);

} // namespace
