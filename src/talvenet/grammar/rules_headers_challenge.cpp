// One authentication challenge (WWW-Authenticate, Proxy-Authenticate).
#include "talvenet/grammar/rules_headers.h"
#include "talvenet/grammar/rules_headers_support.h"

#include "talvenet/grammar/grammar_parser.h"
#include "talvenet/grammar/parsed_data.h"

namespace talvenet::header_rules {

// The parameter actions write to the record, so the challenge rules need no value from their
// parts.
void addChallengeRules(RuleSet &rules)
{
    using namespace g;

    rules.rule("Proxy_Authenticate", ref("challenge"));
    rules.alias("WWW_Authenticate", "Proxy_Authenticate");

    // Digest must be tried first: other_challenge would accept "Digest realm=..." as well and file
    // the parameters in auth_params instead of their own fields.
    rules
        .rule("challenge", choice({seq({litAnyCase("Digest"), ref("LWS"), ref("digest_cln"),
                                        star(seq({ref("COMMA"), ref("digest_cln")}))}),
                                   ref("other_challenge")}))
        .memo()
        .then(recordValue, Reads::textOnly);
    // The scheme of a challenge other than Digest is matched and not kept.
    rules
        .rule("other_challenge", seq({ref("auth_param_name"), ref("LWS"), ref("auth_param"),
                                      star(seq({ref("COMMA"), ref("auth_param")}))}))
        .then(recordValue, Reads::textOnly);
    // auth_param stays last because it is not tied to a name; one that merely begins like a known
    // name, such as "realms=x", fails at EQUAL and ends up there.
    rules
        .rule("digest_cln",
              choice({ref("realm"), ref("domain"), ref("nonce"), ref("opaque"), ref("stale"),
                      ref("algorithm"), ref("qop_options"), ref("auth_param")}))
        .memo();

    rules.rule("realm", seq({litAnyCase("realm"), ref("EQUAL"), ref("realm_value")}));
    rules.rule("realm_value", ref("quoted_string_clean")).then([](const Match &m) {
        m.data().realm = m.value().str();
        return m.value();
    });
    // One or more URIs parted by blanks. The list is not recorded, but an absolute URI sets
    // data().scheme through the scheme rule.
    rules.rule("domain", seq({litAnyCase("domain"), ref("EQUAL"), ref("LDQUOT"), ref("URI"),
                              star(seq({plus(ref("SP")), ref("URI")})), ref("RDQUOT")}));
    // absoluteURI needs a scheme, so "/private" falls through to abs_path.
    rules.rule("URI", choice({ref("absoluteURI"), ref("abs_path")})).memo();
    rules.rule("nonce", seq({litAnyCase("nonce"), ref("EQUAL"), ref("nonce_value")}));
    rules.rule("nonce_value", ref("quoted_string_clean")).then([](const Match &m) {
        m.data().nonce = m.value().str();
        return m.value();
    });
    rules.rule("opaque", seq({litAnyCase("opaque"), ref("EQUAL"), ref("quoted_string_clean")}))
        .then([](const Match &m) {
            m.data().opaque = m[2].str();
            return m[2];
        });
    // Any token is accepted; only "true" in any case counts as stale.
    rules.rule("stale", seq({litAnyCase("stale"), ref("EQUAL"), ref("token")}))
        .then([](const Match &m) {
            // Left as none when the parameter is missing; "TRUE" stores true and "no" stores
            // false.
            m.data().stale = lowerAscii(m[2].str()) == "true";
            return m[2];
        });
    // MD5-sess goes before MD5, which would match its first three characters and leave "-sess"
    // behind. "md5-sess" is stored as "MD5-SESS".
    rules
        .rule("algorithm", seq({litAnyCase("algorithm"), ref("EQUAL"),
                                choice({litAnyCase("MD5-sess"), litAnyCase("MD5"), ref("token"),
                                        ref("quoted_string_clean")})}))
        .then([](const Match &m) {
            const std::string value = upperAscii(m[2].str());
            m.data().algorithm = value;
            return GrammarValue(value);
        });
    // No white space inside the quotes: "auth, auth-int" stops after the first value.
    rules.rule("qop_options", seq({litAnyCase("qop"), ref("EQUAL"), ref("LDQUOT"), ref("qop_value"),
                                   star(seq({ch(','), ref("qop_value")})), ref("RDQUOT")}));
    // auth-int goes before auth for the same reason as MD5-sess above. Memoised, because the
    // action appends: a rerun at the same position would add the value twice.
    rules.rule("qop_value", choice({litAnyCase("auth-int"), litAnyCase("auth"), ref("token")}))
        .memo()
        .then([](const Match &m) {
            ParsedData &data = m.data();
            data.qop.push_back(lowerAscii(m.value().str()));
            // The value is the list gathered so far: for "auth,auth-int" the first call returns
            // "auth" alone, the second both.
            GrammarList list;
            for (const std::string &qop : data.qop)
                list.push_back(GrammarValue(qop));
            return GrammarValue(std::move(list));
        });
    // Names keep their case: "Foo" and "foo" are different parameters.
    rules
        .rule("auth_param", seq({ref("auth_param_name"), ref("EQUAL"),
                                 choice({ref("token"), ref("quoted_string_clean")})}))
        .memo()
        .then([](const Match &m) {
            // m[0] is the name and m[2] the value, token or string; these stay apart from
            // data().params, whose keys are lower-cased.
            m.data().auth_params.set(m[0].str(), m[2]);
            return GrammarValue();
        });
    // auth_param_name (a plain token) is defined with the method rules, which use it too.
}

} // namespace talvenet::header_rules
