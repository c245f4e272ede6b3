// Rule-level figures of the SIP grammar through Grammar::parse, the entry every header value and
// URI of a received message takes (the direct readers first, the engine for what they leave):
// everyday values and the other shapes PBX and trunk traffic carries.

#include "talvenet/grammar/grammar.h"

#include <benchmark/benchmark.h>

namespace {

void parseRule(benchmark::State &state, const char *rule, const char *text)
{
    talvenet::Grammar::setOutputSink([](std::string_view) {});
    for (auto _ : state)
        benchmark::DoNotOptimize(talvenet::Grammar::parse(text, rule));
    talvenet::Grammar::setOutputSink(nullptr);
}

BENCHMARK_CAPTURE(parseRule, sip_uri, "SIP_URI",
                  "sip:alice@pbx.example.com:5061;transport=tls;lr?subject=hi");
BENCHMARK_CAPTURE(parseRule, request_line, "Request_Response",
                  "INVITE sip:bob@biloxi.example.com;user=phone SIP/2.0");
BENCHMARK_CAPTURE(parseRule, status_line, "Request_Response", "SIP/2.0 180 Ringing");
BENCHMARK_CAPTURE(parseRule, from_user_phone, "From",
                  "<sip:+48601234567@trunk.example.net;user=phone>;tag=8f3c12ab");
BENCHMARK_CAPTURE(parseRule, via_ipv6, "Via",
                  "SIP/2.0/UDP [2001:db8:10::40]:5060;branch=z9hG4bK74bf9c3e;"
                  "received=2001:db8:10::40;rport=5060");
BENCHMARK_CAPTURE(parseRule, escaped_user, "Request_Response",
                  "INVITE sip:%2B48221234567@pbx.example.com SIP/2.0");
BENCHMARK_CAPTURE(parseRule, contact_maddr, "Contact",
                  "<sip:2002@192.0.2.40:5060;maddr=192.0.2.40;transport=tcp>");
BENCHMARK_CAPTURE(
    parseRule, refer_to_replaces, "Refer_To",
    "<sip:2003@pbx.example.com?Replaces=425928%40bobster.example.org%3Bto-tag%3D7743>");
BENCHMARK_CAPTURE(
    parseRule, utf8_display_name, "From",
    "\"Zofia \xC5\xBB\xC3\xB3\xC5\x82\xC4\x87\" <sip:2004@pbx.example.com>;tag=pz31kx8w");
BENCHMARK_CAPTURE(parseRule, addr_spec_from, "From", "sip:2001@pbx.example.com;tag=49583");
BENCHMARK_CAPTURE(parseRule, contact_star, "Contact", "*");
BENCHMARK_CAPTURE(parseRule, quoted_string_engine, "quoted_string_clean",
                  " \"Alice \\\"the first\\\" Liddell\"");

} // namespace
