// Addresses with parameters: name-address, generic parameters, Refer-To/Replaces, To, Route,
// Record-Route, From, the generic name-address header and Contact.
#include "talvenet/grammar/rules_headers.h"
#include "talvenet/grammar/rules_headers_support.h"

#include "talvenet/grammar/grammar_parser.h"
#include "talvenet/grammar/parsed_data.h"
#include "talvenet/name_addr_header.h"

#include <charconv>

namespace talvenet::header_rules {

namespace {

// Used where the nested parameter rules have already put their findings in the record, so the
// wrapper has no value to pass on.
GrammarValue none(const Match &)
{
    return GrammarValue();
}

// Finishes To and From. tag_param stores the tag in data().tag and not in params, so it is handed
// over as a separate argument.
GrammarValue withTag(const Match &m)
{
    return withTagParam(buildNameAddr(m), m.data().tag);
}

// Finishes Refer_To and Name_Addr_Header. They use generic_param alone, so a ";tag=" there lands
// in params and needs no separate argument.
GrammarValue orMarker(const Match &m)
{
    return headerOrMarker(buildNameAddr(m));
}

} // namespace

void addAddressRules(RuleSet &rules)
{
    using namespace g;

    // --- name-address and generic parameters -------------------------------------------------
    rules
        .rule("name_addr",
              seq({opt(ref("display_name")), ref("LAQUOT"), ref("SIP_URI"), ref("RAQUOT")}))
        .memo();

    // The unquoted form joins its tokens with one blank (LWS yields " " whatever it matched).
    rules
        .rule("display_name",
              seq({star(ref("LWS")),
                   choice({seq({ref("token"), star(seq({ref("LWS"), ref("token")}))}),
                           ref("quoted_string_clean")}),
                   star(ref("LWS"))}))
        .memo()
        .then([](const Match &m) {
            // m[0] and m[2] are the blanks around the name and are dropped; "John   Smith <"
            // yields "John Smith".
            const std::string name = m[1].flatText();
            m.data().display_name = name;
            return GrammarValue(name);
        });

    // Stores a parameter in the record and returns null itself. ";Transport=tcp" sets "transport"
    // to "tcp" in params; for ";lr" the value handed to set() is null.
    rules.rule("generic_param", seq({ref("token"), opt(seq({ref("EQUAL"), ref("gen_value")}))}))
        .memo()
        .then([](const Match &m) {
            ParsedData &data = m.data();
            // params can be none, so the map is created again before it is written through the
            // optional.
            if (!data.params)
                data.params = GrammarMap();
            const std::string name = lowerAscii(m[0].str());
            // m[1] is null without "=value"; otherwise it is the list of EQUAL and gen_value, so
            // at(1) is the value.
            GrammarValue value = m[1].isNull() ? GrammarValue() : m[1].at(1);
            // The branch goes both here and into params. This must come before set(), which moves
            // value away; a bare ";branch" clears an earlier one.
            if (name == "branch")
                data.branch =
                    value.isNull() ? std::nullopt : std::optional<std::string>(value.str());
            data.params->set(name, std::move(value));
            return GrammarValue();
        });

    // The value is the text as matched, so a quoted string keeps its quotes.
    rules.rule("gen_value", choice({ref("token"), ref("host"), ref("quoted_string")}))
        .then([](const Match &m) { return GrammarValue(m.text()); }, Reads::textOnly);

    // --- Refer-To and Replaces -----------------------------------------------------------------
    rules
        .rule("Refer_To", seq({choice({ref("addr_spec"), ref("name_addr")}),
                               star(seq({ref("SEMI"), ref("generic_param")}))}))
        .then(orMarker, Reads::textOnly);

    rules.rule("Replaces", seq({ref("call_id"), star(seq({ref("SEMI"), ref("replaces_param")}))}))
        .then(recordValue, Reads::textOnly);
    // Unlike Call_ID below, this one also writes the record; the text includes the "@" part when
    // there is one.
    rules.rule("call_id", seq({ref("word"), opt(seq({ch('@'), ref("word")}))}))
        .then([](const Match &m) {
            m.data().call_id = m.text();
            return m.value();
        });
    // generic_param must stay last: it would also match "to-tag=7" and put it in params instead of
    // to_tag.
    rules.rule("replaces_param",
               choice({ref("to_tag"), ref("from_tag"), ref("early_flag"), ref("generic_param")}));
    rules.rule("to_tag", seq({lit("to-tag"), ref("EQUAL"), ref("token")})).then([](const Match &m) {
        m.data().to_tag = m[2].str();
        return GrammarValue();
    });
    rules.rule("from_tag", seq({lit("from-tag"), ref("EQUAL"), ref("token")}))
        .then([](const Match &m) {
            m.data().from_tag = m[2].str();
            return GrammarValue();
        });
    rules.rule("early_flag", lit("early-only")).lexeme();

    // --- To, Route, Record-Route -------------------------------------------------------------
    rules
        .rule("To", seq({choice({ref("addr_spec"), ref("name_addr")}),
                         star(seq({ref("SEMI"), ref("to_param")}))}))
        .then(withTag, Reads::textOnly);
    // tag_param goes first, since generic_param would accept "tag=7" too and file it under params.
    // "tagged=1" fails at EQUAL and falls through to generic_param.
    rules.rule("to_param", choice({ref("tag_param"), ref("generic_param")}))
        .then(none, Reads::textOnly);
    rules.rule("tag_param", seq({litAnyCase("tag"), ref("EQUAL"), ref("token")}))
        .memo()
        .then([](const Match &m) {
            m.data().tag = m[2].str();
            return GrammarValue();
        });

    // No action here: the value is the nested list of the addresses, whereas Record_Route returns
    // the entries collected in the record.
    rules.rule("Route", seq({ref("route_param"), star(seq({ref("COMMA"), ref("route_param")}))}));
    rules.rule("route_param", seq({ref("name_addr"), star(seq({ref("SEMI"), ref("rr_param")}))}))
        .memo();
    rules.rule("rr_param", ref("generic_param")).memo();

    // rec_route appends each entry as it matches, so the list is taken from the record and no
    // value is built.
    rules.rule("Record_Route", seq({ref("rec_route"), star(seq({ref("COMMA"), ref("rec_route")}))}))
        .then([](const Match &m) { return headerEntriesValue(m.data()); }, Reads::textOnly);
    rules.rule("rec_route", seq({ref("name_addr"), star(seq({ref("SEMI"), ref("rr_param")}))}))
        .memo()
        .then([](const Match &m) {
            // Runs once the address and its parameters have matched; the memo keeps a second try
            // at the same position from adding it again.
            appendHeaderEntry(m);
            return m.value();
        });

    // --- From and the generic name-address header ----------------------------------------------
    rules
        .rule("From", seq({choice({ref("addr_spec"), ref("name_addr")}),
                           star(seq({ref("SEMI"), ref("from_param")}))}))
        .then(withTag, Reads::textOnly);
    rules.rule("from_param", choice({ref("tag_param"), ref("generic_param")}))
        .then(none, Reads::textOnly);

    rules
        .rule("Name_Addr_Header",
              seq({star(ref("display_name")), ref("LAQUOT"), ref("SIP_URI"), ref("RAQUOT"),
                   star(seq({ref("SEMI"), ref("generic_param")}))}))
        .then(orMarker, Reads::textOnly);

    // --- Contact -------------------------------------------------------------------------------
    rules
        .rule("Contact",
              choice({ref("STAR"), seq({ref("contact_param"),
                                        star(seq({ref("COMMA"), ref("contact_param")}))})}))
        .then([](const Match &m) { return headerEntriesValue(m.data()); }, Reads::textOnly);
    // Memoised, so an address served from the memo is never entered twice.
    rules
        .rule("contact_param", seq({choice({ref("addr_spec"), ref("name_addr")}),
                                    star(seq({ref("SEMI"), ref("contact_params")}))}))
        .memo()
        .then([](const Match &m) {
            appendHeaderEntry(m);
            return m.value();
        });
    rules
        .rule("contact_params",
              choice({ref("c_p_q"), ref("c_p_expires"), ref("contact_extension")}))
        .then(none, Reads::textOnly);
    rules.rule("c_p_q", seq({lit("q"), ref("EQUAL"), ref("qvalue")})).then([](const Match &m) {
        ParsedData &data = m.data();
        if (!data.params)
            data.params = GrammarMap();
        // m[2] is the number qvalue returned: "q=0.5" stores the double 0.5.
        data.params->set("q", m[2]);
        return GrammarValue();
    });
    rules.rule("c_p_expires", seq({litAnyCase("expires"), ref("EQUAL"), ref("delta_seconds")}))
        .then([](const Match &m) {
            ParsedData &data = m.data();
            if (!data.params)
                data.params = GrammarMap();
            // Stores what delta_seconds returned, next to the generic parameters and under the
            // same lower-case key whatever case was received.
            data.params->set("expires", m[2]);
            return GrammarValue();
        });
    // Only the form that begins with 0 ("1" and "1.0" are left to the generic parameter).
    rules.rule("qvalue", seq({ch('0'), opt(seq({ch('.'), repeat(0, 3, ref("DIGIT"))}))}))
        .then(
            [](const Match &m) {
                // "0", "0." and "0.ddd" are all decimal texts; from_chars ignores the locale.
                const std::string text = m.text();
                double value = 0;
                // A matched "0.25" gives 0.25; a bare "0." gives 0.
                std::from_chars(text.data(), text.data() + text.size(), value);
                return GrammarValue(value);
            },
            Reads::textOnly);

    rules.rule("Call_ID", seq({ref("word"), opt(seq({ch('@'), ref("word")}))}))
        .then([](const Match &m) { return GrammarValue(m.text()); }, Reads::textOnly);
    // Without an action the value is the first event type followed by a list of comma and event
    // type pairs.
    rules.rule("Allow_Events",
               seq({ref("event_type"), star(seq({ref("COMMA"), ref("event_type")}))}));
}

} // namespace talvenet::header_rules
