// Rule-level figures of the SIP grammar: a URI, a first line, a host and a quoted string.

#include "talvenet/grammar/grammar_parser.h"

#include <benchmark/benchmark.h>

namespace {

void parseRule(benchmark::State &state, const char *rule, const char *text)
{
    for (auto _ : state) {
        talvenet::GrammarParser parser;
        benchmark::DoNotOptimize(parser.parse(text, rule));
        if (!parser.success)
            state.SkipWithError("no match");
    }
}

BENCHMARK_CAPTURE(parseRule, sip_uri, "SIP_URI",
                  "sip:alice@pbx.example.com:5061;transport=tls;lr?subject=hi");
BENCHMARK_CAPTURE(parseRule, ipv6_host, "host", "[2001:db8:85a3::8a2e:370:7334]");
BENCHMARK_CAPTURE(parseRule, request_line, "Request_Response",
                  "INVITE sip:bob@biloxi.example.com;user=phone SIP/2.0");
BENCHMARK_CAPTURE(parseRule, status_line, "Request_Response", "SIP/2.0 180 Ringing");
BENCHMARK_CAPTURE(parseRule, quoted_string, "quoted_string_clean",
                  " \"Alice \\\"the first\\\" Liddell\"");

} // namespace
