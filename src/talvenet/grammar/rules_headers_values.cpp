// Numbers, Session-Expires, uuid, the catch-all extension header and body, Reason,
// Subscription-State, option tags, Subject, CSeq, Max-Forwards and Event.
#include "talvenet/grammar/rules_headers.h"
#include "talvenet/grammar/rules_headers_support.h"

#include "talvenet/grammar/grammar_parser.h"
#include "talvenet/grammar/parsed_data.h"

namespace talvenet::header_rules {

namespace {

// Drops the value of a match that need only succeed. What nested rules have already written to the
// record is not undone.
GrammarValue none(const Match &)
{
    return GrammarValue();
}

GrammarValue decimalOfText(const Match &m)
{
    return GrammarValue(decimalValue(m.text()));
}

// The option tags of Supported and Require in their order, as one list: the separators and the
// nesting of the match tell nobody anything.
GrammarValue optionTagList(const Match &m)
{
    const GrammarValue matched = m.value();
    // An empty Supported header matches without a value, and that null is passed on instead of an
    // empty list.
    if (matched.isNull())
        return matched;
    // The match is the first tag followed by a list of [separator, tag] pairs. "100rel, timer"
    // arrives as "100rel" and one pair holding "timer", and leaves as the list "100rel", "timer".
    GrammarList tags{matched.at(0)};
    if (const GrammarValue &more = matched.at(1); more.isList())
        for (const GrammarValue &separated : more.list())
            tags.push_back(separated.at(1));
    return GrammarValue(std::move(tags));
}

} // namespace

// Two kinds of rule are registered here. Some return their result directly, such as Max_Forwards
// with a number or Supported with a list. Others, such as Session_Expires, CSeq and Event, let
// their parts write fields of the parse record and then return that record, so the null returned
// by a part like CSeq_value loses nothing.
void addValueRules(RuleSet &rules)
{
    using namespace g;

    // --- numbers -------------------------------------------------------------------------------
    rules.rule("delta_seconds", plus(ref("DIGIT"))).memo().then(decimalOfText, Reads::textOnly);
    // ttl is defined with the URI parameter rules, which need it too.

    // --- Session-Expires -----------------------------------------------------------------------
    rules
        .rule("Session_Expires",
              seq({ref("s_e_expires"), star(seq({ref("SEMI"), ref("s_e_params")}))}))
        .then(recordValue, Reads::textOnly);
    rules.rule("s_e_expires", ref("delta_seconds")).then([](const Match &m) {
        // delta_seconds has already converted the digits, so its integer is taken over:
        // "1800;refresher=uas" sets expires to 1800 here and refresher to "uas" below.
        m.data().expires = m.value().toInt();
        return GrammarValue();
    });
    // The specific rule goes first; a refresher other than uac or uas fails there and is left to
    // contact_extension.
    rules.rule("s_e_params", choice({ref("s_e_refresher"), ref("contact_extension")}));
    rules
        .rule("s_e_refresher", seq({litAnyCase("refresher"), ref("EQUAL"),
                                    choice({litAnyCase("uac"), litAnyCase("uas")})}))
        .then([](const Match &m) {
            // Index 2 is the value after the name and the equals sign. The literals match in
            // either case, so it is folded to give later comparisons one spelling.
            m.data().refresher = lowerAscii(m[2].str());
            return GrammarValue();
        });
    // Shared with the Event rule below and with the Via parameters, so a change here reaches all
    // three headers.
    rules.rule("contact_extension", ref("generic_param"));

    // --- uuid ----------------------------------------------------------------------------------
    rules.rule("uuid_URI", seq({lit("uuid:"), ref("uuid")}));
    rules
        .rule("uuid", seq({ref("hex8"), ch('-'), ref("hex4"), ch('-'), ref("hex4"), ch('-'),
                           ref("hex4"), ch('-'), ref("hex12")}))
        .lexeme()
        .then(
            [](const Match &m) {
                // The whole text is stored, hyphens included and letter case as written, in groups
                // of 8, 4, 4, 4 and 12 hex digits.
                m.data().uuid = m.text();
                return GrammarValue();
            },
            Reads::textOnly);
    rules.rule("hex4", repeat(4, 4, ref("HEXDIG")));
    // Built from groups of four: 2 times 4 gives the 8 digits, and hex12 below uses 3 times 4.
    rules.rule("hex8", repeat(2, 2, ref("hex4")));
    rules.rule("hex12", repeat(3, 3, ref("hex4")));

    // --- extension header and body -------------------------------------------------------------
    rules.rule("extension_header",
               seq({ref("auth_param_name"), ref("HCOLON"), ref("header_value")}));
    // LWS lets the value run on over a folded line, where the line end is followed by a space or
    // tab. UTF8_CONT also admits a single continuation byte on its own. An empty value matches
    // too.
    rules.rule("header_value", star(choice({ref("TEXT_UTF8char"), ref("UTF8_CONT"), ref("LWS")})));
    rules.rule("message_body", star(ref("OCTET")));

    // --- Reason --------------------------------------------------------------------------------
    // A quoted reason text is dropped (its key stays); the cause is checked and not kept.
    rules
        .rule("Reason", seq({choice({litAnyCase("SIP"), ref("token")}),
                             star(seq({ref("SEMI"), ref("reason_param")}))}))
        .then([](const Match &m) {
            ParsedData &data = m.data();
            // The protocol is stored in lower case, so "SIP" becomes "sip" whichever alternative
            // matched it.
            data.protocol = lowerAscii(m[0].str());
            // A Reason without stored parameters thus yields an empty map rather than none, and
            // the lookup below has a map to search.
            if (!data.params)
                data.params = GrammarMap();
            if (GrammarValue *text = data.params->find("text")) {
                // The emptiness test guards front(). The opening quote is still there to be tested
                // because quoted_string keeps its quotes; an unquoted text is left as it is.
                if (text->isString() && !text->str().empty() && text->str().front() == '"')
                    *text = GrammarValue();
            }
            return recordValue(m);
        });
    // With reason_cause first, "cause=200" is consumed before generic_param sees it. A cause that
    // does not start with a digit fails there and falls through to generic_param.
    rules.rule("reason_param", choice({ref("reason_cause"), ref("generic_param")}))
        .then(none, Reads::textOnly);
    rules.rule("reason_cause", seq({litAnyCase("cause"), ref("EQUAL"), plus(ref("DIGIT"))}))
        .then(none, Reads::textOnly);

    // --- Subscription-State --------------------------------------------------------------------
    rules
        .rule("Subscription_State",
              seq({ref("substate_value"), star(seq({ref("SEMI"), ref("subexp_params")}))}))
        .then(recordValue, Reads::textOnly);
    // The last alternative accepts an arbitrary token, so a state outside the three known names
    // still matches.
    rules.rule("substate_value", choice({litAnyCase("active"), litAnyCase("pending"),
                                         litAnyCase("terminated"), ref("auth_param_name")}));
    rules
        .rule("subexp_params",
              choice({seq({litAnyCase("reason"), ref("EQUAL"), ref("event_reason_value")}),
                      act(seq({litAnyCase("expires"), ref("EQUAL"), ref("delta_seconds")}),
                          [](const Match &m) {
                              // This action belongs to the expires alternative alone:
                              // "active;expires=3600" sets expires to 3600. The null test comes
                              // before toInt so that a missing number leaves the field untouched.
                              if (!m[2].isNull())
                                  m.data().expires = m[2].toInt();
                              // The value returned here does not get further, since the action of
                              // the whole rule replaces it with the record; the write above is
                              // what counts.
                              return m.value();
                          }),
                      seq({litAnyCase("retry_after"), ref("EQUAL"), ref("delta_seconds")}),
                      ref("generic_param")}))
        .then(recordValue, Reads::textOnly);
    rules.rule("event_reason_value",
               choice({litAnyCase("deactivated"), litAnyCase("giveup"), litAnyCase("invariant"),
                       litAnyCase("noresource"), litAnyCase("probation"), litAnyCase("rejected"),
                       litAnyCase("timeout"), ref("auth_param_name")}));

    // --- option tags and Subject ---------------------------------------------------------------
    rules
        .rule("Supported",
              opt(seq({ref("option_tag"), star(seq({ref("COMMA"), ref("option_tag")}))})))
        .then(optionTagList);
    rules.rule("option_tag", ref("token")).memo();
    // Unlike Supported, this needs at least one tag; an empty value does not match.
    rules
        .rule("Proxy_Require",
              seq({ref("option_tag"), star(seq({ref("COMMA"), ref("option_tag")}))}))
        .then(optionTagList);
    // Require shares the pattern and the list-building action, so a change to Proxy_Require
    // changes both headers.
    rules.alias("Require", "Proxy_Require");
    rules.rule("Subject", opt(ref("TEXT_UTF8_TRIM")));

    // --- CSeq, Expires, Min-Expires, Max-Forwards, Event ---------------------------------------
    rules.rule("CSeq", seq({ref("CSeq_value"), ref("LWS"), ref("CSeq_method")}))
        .then(recordValue, Reads::textOnly);
    rules.rule("CSeq_value", plus(ref("DIGIT")))
        .then(
            [](const Match &m) {
                // For "314159 INVITE" this stores 314159; the enclosing CSeq rule then returns the
                // record that holds it.
                m.data().cseq = decimalValue(m.text());
                return GrammarValue();
            },
            Reads::textOnly);
    // No action is needed in this rule or the next, as delta_seconds already yields the integer.
    // Max_Forwards reads DIGIT directly and therefore converts for itself.
    rules.rule("Expires", ref("delta_seconds"));
    rules.rule("Min_Expires", ref("delta_seconds"));
    rules.rule("Max_Forwards", plus(ref("DIGIT"))).then(decimalOfText, Reads::textOnly);
    rules
        .rule("Event", seq({ref("event_type"), star(seq({ref("SEMI"), ref("contact_extension")}))}))
        .then([](const Match &m) {
            // Already in lower case, because event_type folds its text: "Presence.WInfo" is stored
            // as "presence.winfo".
            m.data().event = m[0].str();
            return recordValue(m);
        });
    // The action takes the whole matched text, so the dots between the packages stay in the name.
    rules
        .rule("event_type", seq({ref("event_package"), star(seq({ch('.'), ref("event_package")}))}))
        .memo()
        .then([](const Match &m) { return GrammarValue(lowerAscii(m.text())); }, Reads::textOnly);
    // The token form without a dot is needed here; a plain token would swallow "presence.winfo"
    // whole and leave no dot for event_type to split at.
    rules.rule("event_package", ref("token_nodot"));
}

} // namespace talvenet::header_rules
