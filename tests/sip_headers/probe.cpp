/*
 * Runs a start rule directly on a GrammarParser and turns the outcome into plain strings that
 * tests compare with literals. On a match, the value goes through the recursive render overloads
 * and the parser's record through renderRecord. On a failure, the first error message is kept and
 * the same input is parsed again through Grammar::parse to capture what it prints. That second
 * pass borrows Grammar's output sink, which is shared state: it replaces a sink set earlier and
 * leaves none behind.
 */
#include "sip_headers/probe.h"

#include "talvenet/enums.h"
#include "talvenet/exceptions.h"
#include "talvenet/grammar/grammar.h"
#include "talvenet/grammar/grammar_parser.h"
#include "talvenet/grammar/parsed_data.h"
#include "talvenet/grammar/parser_error.h"
#include "talvenet/grammar/rules_headers_support.h"
#include "talvenet/name_addr_header.h"
#include "talvenet/uri.h"

#include <optional>

namespace talvenet::testing {

namespace {

// Declared ahead because maps and values render each other: the map overload calls this one for
// its items, and this one calls back for nested maps.
std::string render(const GrammarValue &value);

std::string render(const GrammarMap &map)
{
    // Entries follow the map's own iteration order, so expected texts must list keys in that
    // order; an empty map gives {}.
    std::string out = "{";
    bool first = true;
    for (const auto &[key, item] : map) {
        out += (first ? "" : ", ") + key + ": " + render(item);
        first = false;
    }
    return out + "}";
}

std::string render(const GrammarValue &value)
{
    if (value.isNull())
        return "null";
    if (value.isBool())
        return value.toBool() ? "true" : "false";
    if (value.isInt())
        return std::to_string(value.toInt());
    // The library's own parameter text is reused, so a double looks the same here as there. The
    // result is dereferenced unchecked: parameterText must yield a text for a double.
    if (value.isDouble())
        return *header_rules::parameterText(value);
    // Inner quotes are not escaped: the value a"b renders as "a"b".
    if (value.isString())
        return '"' + value.str() + '"';
    if (value.isList()) {
        std::string out = "[";
        const GrammarList &list = value.list();
        for (std::size_t i = 0; i < list.size(); ++i)
            out += (i ? ", " : "") + render(list[i]);
        return out + "]";
    }
    if (value.isMap())
        return render(value.map());
    if (value.isUri())
        return "URI(" + value.uri()->toString() + ")";
    if (value.isNameAddrHeader())
        return "NAH(" + value.nameAddrHeader()->toString() + ")";
    return "DATA";
}

template<typename T>
std::string renderOptional(const std::optional<T> &value)
{
    if (!value)
        return "null";
    // The branches are chosen at compile time, so std::to_string is never instantiated for a
    // string or a map. The bool test must come before it, or true would render as 1.
    if constexpr (std::is_same_v<T, std::string>)
        return '"' + *value + '"';
    else if constexpr (std::is_same_v<T, bool>)
        return *value ? "true" : "false";
    else if constexpr (std::is_same_v<T, GrammarMap>)
        return render(*value);
    else
        return std::to_string(*value);
}

std::vector<std::pair<std::string, std::string>> renderRecord(const ParsedData &d)
{
    std::vector<std::pair<std::string, std::string>> f;
    f.emplace_back("host", renderOptional(d.host));
    f.emplace_back("port", renderOptional(d.port));
    f.emplace_back("host_type", renderOptional(d.host_type));
    f.emplace_back("cseq", renderOptional(d.cseq));
    f.emplace_back("method_text", renderOptional(d.method_text));
    // Derived by looking up method_text: a text the helper does not know leaves this entry null
    // while method_text still shows it.
    const auto method = SipMethodHelper::fromString(d.method_text);
    f.emplace_back("method",
                   method ? std::string(SipMethodHelper::getName(*method)) : std::string("null"));
    f.emplace_back("uri", d.uri ? "URI(" + d.uri->toString() + ")" : std::string("null"));
    f.emplace_back("uri_params", renderOptional(d.uri_params));
    f.emplace_back("scheme", renderOptional(d.scheme));
    f.emplace_back("user", renderOptional(d.user));
    f.emplace_back("stale", renderOptional(d.stale));
    f.emplace_back("algorithm", renderOptional(d.algorithm));
    f.emplace_back("params", renderOptional(d.params));
    // An absent call_id reads <unset>, not null as the other optional fields do, and tests have to
    // compare with that text.
    f.emplace_back("call_id", d.call_id ? '"' + *d.call_id + '"' : std::string("<unset>"));
    f.emplace_back("display_name", renderOptional(d.display_name));
    f.emplace_back("nonce", renderOptional(d.nonce));
    f.emplace_back("from_tag", renderOptional(d.from_tag));
    f.emplace_back("opaque", renderOptional(d.opaque));
    // An empty list gives []; auth and auth-int give ["auth", "auth-int"].
    std::string qop = "[";
    for (std::size_t i = 0; i < d.qop.size(); ++i)
        qop += (i ? ", \"" : "\"") + d.qop[i] + '"';
    f.emplace_back("qop", qop + "]");
    f.emplace_back("protocol", renderOptional(d.protocol));
    f.emplace_back("realm", renderOptional(d.realm));
    f.emplace_back("auth_params", render(d.auth_params));
    f.emplace_back("expires", renderOptional(d.expires));
    f.emplace_back("refresher", renderOptional(d.refresher));
    f.emplace_back("branch", renderOptional(d.branch));
    f.emplace_back("tag", renderOptional(d.tag));
    f.emplace_back("to_tag", renderOptional(d.to_tag));
    f.emplace_back("event", renderOptional(d.event));
    f.emplace_back("uuid", renderOptional(d.uuid));
    f.emplace_back("header_entries", std::to_string(d.header_entries.size()));
    return f;
}

} // namespace

std::string ProbeResult::field(std::string_view name) const
{
    for (const auto &[key, value] : fields) {
        if (key == name)
            return value;
    }
    // A misspelt name yields a visible marker instead of an empty text, so a comparison fails with
    // the name in it. After a failed probe, fields is empty and every name ends here.
    return "<no field " + std::string(name) + ">";
}

std::string renderValue(const GrammarValue &value)
{
    return render(value);
}

ProbeResult probe(std::string_view rule, std::string_view text)
{
    ProbeResult result;
    GrammarParser parser;
    const GrammarValue value = parser.parse(text, rule);
    result.matched = parser.success;
    if (result.matched) {
        result.value = render(value);
        result.fields = renderRecord(parser.data());
        return result;
    }
    const auto errors = parser.errors();
    if (!errors.empty())
        result.error = errors.front().message;

    // The entry point must agree: print the two lines and throw.
    Grammar::setOutputSink([&](std::string_view line) { result.lines.emplace_back(line); });
    try {
        Grammar::parse(text, rule);
        result.lines.emplace_back("<no exception>");
    } catch (const FormatException &) {
    }
    Grammar::setOutputSink(nullptr);
    return result;
}

} // namespace talvenet::testing
