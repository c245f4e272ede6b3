// SIP and SIPS URIs: scheme, user and password, host and port, parameters and headers. The
// actions collect the pieces in the parse record and build a URI from them.

#include "talvenet/exceptions.h"
#include "talvenet/grammar/grammar_parser.h"
#include "talvenet/grammar/parsed_data.h"
#include "talvenet/grammar/rule_builder.h"
#include "talvenet/grammar/rule_families.h"
#include "talvenet/uri.h"

namespace talvenet::rules {

using namespace g;

namespace {

// Creates the map on first use, so a URI with no parameters leaves uri_params unset and buildUri
// passes on an empty ParamMap.
GrammarMap &uriParams(ParsedData &d)
{
    if (!d.uri_params)
        d.uri_params = GrammarMap();
    return *d.uri_params;
}

// Expects a hexadecimal digit and does not check for one: anything outside 0-9 and a-f is treated
// as an upper-case letter. decodeUser can rely on this because a '%' gets into the user part
// through the escaped rule, which demands two HEXDIG after it.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return c - 'A' + 10;
}

// Percent escapes become bytes; the result must be well-formed UTF-8, else the parse ends.
std::string decodeUser(const std::string &text)
{
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The bound keeps both digits inside the text; a '%' with fewer than two characters after
        // it is copied as it stands.
        if (text[i] == '%' && i + 2 < text.size()) {
            // For "%C3" this gives 12 * 16 + 3 = 195, one byte that may be part of a longer UTF-8
            // character. That is why validation waits until the whole string has been decoded.
            bytes += char(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            bytes += text[i];
        }
    }
    // Validate by the same strict reading the parser applies to matched text.
    GrammarParser::requireUtf8(bytes);
    return bytes;
}

// Keeps "no port given" apart from a port of 0, which the port rule stores for "host:" without
// digits.
std::optional<int> portOf(const ParsedData &d)
{
    if (!d.port)
        return std::nullopt;
    return int(*d.port);
}

// Builds the URI from the record; nullptr when the URI cannot be made (no host).
std::shared_ptr<URI> buildUri(ParsedData &d, bool withParams)
{
    ParamMap params;
    HeaderMap headers;
    if (withParams) {
        if (d.uri_params) {
            for (const auto &[name, value] : *d.uri_params) {
                // None and integers need branches of their own because flatText gives empty text
                // for both. A none value, as stored for lr, sets the name without a value; an
                // integer such as the ttl 64 becomes "64".
                if (value.isNull())
                    params.set(name, std::nullopt);
                else if (value.isInt())
                    params.set(name, std::to_string(value.toInt()));
                else
                    params.set(name, value.flatText());
            }
        }
        // The header action stores each value as a list of texts, the form that list() and str()
        // need here; they throw on another kind.
        for (const auto &[name, values] : d.uri_headers) {
            std::vector<std::string> list;
            for (const GrammarValue &v : values.list())
                list.push_back(v.str());
            headers.set(name, std::move(list));
        }
    }
    // Only TypeError is turned into nullptr; another exception passes through to the caller.
    try {
        return std::make_shared<URI>(d.scheme, d.user, d.host.value_or(std::string()), portOf(d),
                                     std::move(params), std::move(headers));
    } catch (const TypeError &) {
        return nullptr;
    }
}

// Makes the closing action of both URI rules. The inner rules have already left scheme, user, host
// and port in the record, so the URI is built from there and not from the matched values.
Action uriAction(bool withParams)
{
    return [withParams](const Match &m) -> GrammarValue {
        ParsedData &d = m.data();
        std::shared_ptr<URI> uri = buildUri(d, withParams);
        if (!uri)
            return GrammarValue(-1); // the rule still matched; the record keeps its earlier URI
        d.uri = uri;
        // The pieces are cleared once used, because one parse can meet several URIs and optional
        // parts are written only when present. Without this, "sip:y" read after "sip:a@x:5070"
        // would take over user a and port 5070.
        d.scheme.reset();
        d.user.reset();
        d.host.reset();
        d.host_type.reset();
        d.port.reset();
        if (withParams) {
            d.uri_params.reset();
            d.uri_headers = GrammarMap();
            // When SIP_URI is the start rule, the URI object itself becomes the result of the
            // parse, which is what parseSipUri tests for with isUri(). Nested in a larger rule,
            // the URI is picked up from the record instead.
            if (m.startRule() == "SIP_URI")
                return GrammarValue(uri);
        }
        return m.value();
    };
}

// Stores the given spelling whatever case was matched, so "SIPS:" is recorded as "sips". The
// action keeps just the pointer, so the argument has to outlive the grammar, as a string literal
// does.
Action setScheme(const char *scheme)
{
    return [scheme](const Match &m) {
        m.data().scheme = std::string(scheme);
        return GrammarValue();
    };
}

// Changes ASCII letters alone and ignores the locale, so the bytes of multi-byte UTF-8 characters
// stay intact.
std::string lowered(std::string text)
{
    for (char &c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c + 32);
    return text;
}

// Where a value is required, the literal passed in includes the '='. A bare ";transport" therefore
// fails transport_param and is taken by other_param.
ExprPtr paramName(const char *literal)
{
    return litAnyCaseLowerEntry(literal);
}

// Gives one flat string in place of a list of single characters, so that other_param can call
// str() on the name and value.
GrammarValue matchedText(const Match &m)
{
    return GrammarValue(m.text());
}

} // namespace

void defineSipUriRules(RuleSet &r)
{
    r.rule("SIP_URI", seq({ref("uri_scheme"), ch(':'), opt(ref("userinfo")), ref("hostport"),
                           ref("uri_parameters"), opt(ref("headers"))}))
        .memo()
        .then(uriAction(true));
    r.rule("SIP_URI_noparams",
           seq({ref("uri_scheme"), ch(':'), opt(ref("userinfo")), ref("hostport")}))
        .then(uriAction(false));
    r.rule("addr_spec", ref("SIP_URI_noparams")).memo();
    // sips has to come before sip: sip also matches the start of "sips:", and the ':' expected
    // next would then meet the 's'.
    r.rule("uri_scheme", choice({ref("uri_scheme_sips"), ref("uri_scheme_sip")})).memo().lexeme();
    r.rule("uri_scheme_sips", litAnyCase("sips")).then(setScheme("sips"), Reads::textOnly);
    r.rule("uri_scheme_sip", litAnyCase("sip")).then(setScheme("sip"), Reads::textOnly);
    r.rule("LAQUOT", seq({ref("SWS"), ch('<')}))
        .memo()
        .then([](const Match &) { return GrammarValue("<"); }, Reads::textOnly);
    r.rule("RAQUOT", seq({ch('>'), ref("SWS")}))
        .memo()
        .then([](const Match &) { return GrammarValue(">"); }, Reads::textOnly);

    // The user is recorded here and not in the user rule, because a plain host such as
    // "example.com" also matches user; the '@' at the end is what tells them apart.
    r.rule("userinfo",
           seq({opt(ch('+')), ref("user"), opt(seq({ch(':'), ref("password")})), ch('@')}))
        .memo()
        .then([](const Match &m) {
            // A leading '+' is matched outside user, so it is put back in front: "+123@" gives
            // "+123".
            std::string user = m[0].isNull() ? std::string() : std::string("+");
            // The user rule yields a list of pieces. flatText joins them with each escape still in
            // its "%41" form, which decodeUser then turns into a byte.
            user += decodeUser(m[1].flatText());
            m.data().user = user;
            return GrammarValue(std::move(user));
        });
    r.rule("user", plus(choice({ref("unreserved"), ref("user_unreserved"), ref("escaped")})));
    r.rule("password", star(choice({ref("unreserved"), ref("escaped"), ch('&'), ch('='), ch('+'),
                                    ch('$'), ch(',')})))
        .then(
            [](const Match &m) {
                std::string text = m.text();
                m.data().password = text;
                return GrammarValue(std::move(text));
            },
            Reads::textOnly);
    r.rule("user_unreserved", anyOf("&=+$,;?/")).lexeme();

    r.rule("hostport", seq({ref("host"), opt(seq({ch(':'), ref("port")}))})).memo();
    // Zero to five digits; no digits at all give port 0.
    r.rule("port", repeat(0, 5, ref("DIGIT")))
        .then(
            [](const Match &m) {
                m.data().port = GrammarParser::parseInt(m.text());
                return GrammarValue();
            },
            Reads::textOnly);

    r.rule("uri_parameters", star(seq({ch(';'), ref("uri_parameter")})));
    // The special parameters are recognised only when their name starts in lower case.
    r.rule("uri_parameter",
           choice({ref("transport_param"), ref("user_param"), ref("method_param"), ref("ttl_param"),
                   ref("maddr_param"), ref("lr_param"), ref("other_param")}));
    r.rule("transport_param", seq({paramName("transport="),
                                   choice({litAnyCaseLowerEntry("udp"), litAnyCaseLowerEntry("tcp"),
                                           litAnyCaseLowerEntry("sctp"),
                                           litAnyCaseLowerEntry("tls"), ref("other_transport")})}))
        .then([](const Match &m) {
            // The lowered value makes "tCP" and "tcp" equal. set() replaces an earlier entry, so
            // with a repeated parameter the last one wins.
            uriParams(m.data()).set("transport", GrammarValue(lowered(m[1].str())));
            return GrammarValue();
        });
    r.rule("other_transport", ref("token")).memo();
    r.rule("user_param",
           seq({paramName("user="), choice({litAnyCaseLowerEntry("phone"),
                                            litAnyCaseLowerEntry("ip"), ref("auth_param_name")})}))
        .then([](const Match &m) {
            uriParams(m.data()).set("user", GrammarValue(lowered(m[1].str())));
            return GrammarValue();
        });
    // The method of a URI parameter must not replace the method of the request line: the
    // literal's action remembers the record's method, the rule's action puts it back.
    r.rule("method_param", seq({act(paramName("method="),
                                    [](const Match &m) {
                                        const auto &method = m.data().method_text;
                                        return method ? GrammarValue(*method) : GrammarValue();
                                    }),
                                ref("Method")}))
        .then([](const Match &m) {
            ParsedData &d = m.data();
            uriParams(d).set("method", m[1]);
            // None in m[0] means the record had no method before this parameter, so the field is
            // emptied again rather than left with the parameter's method.
            if (m[0].isNull())
                d.method_text.reset();
            else
                d.method_text = m[0].str();
            return GrammarValue();
        });
    r.rule("ttl_param", seq({paramName("ttl="), ref("ttl")})).then([](const Match &m) {
        uriParams(m.data()).set("ttl", m[1]);
        return GrammarValue();
    });
    r.rule("ttl", seq({ref("DIGIT"), opt(ref("DIGIT")), opt(ref("DIGIT"))}))
        .memo()
        .then([](const Match &m) { return GrammarValue(GrammarParser::parseInt(m.text())); },
              Reads::textOnly);
    // Likewise the URI's own host survives the host rule run for maddr.
    r.rule("maddr_param",
           seq({act(paramName("maddr="),
                    [](const Match &m) {
                        const ParsedData &d = m.data();
                        GrammarMap saved;
                        // Both keys are stored even when the field is unset, with none as the
                        // value, so the rule's action can use the results of find() without a null
                        // check.
                        saved.set("host", d.host ? GrammarValue(*d.host) : GrammarValue());
                        saved.set("host_type",
                                  d.host_type ? GrammarValue(*d.host_type) : GrammarValue());
                        return GrammarValue(std::move(saved));
                    }),
                ref("host")}))
        .then([](const Match &m) {
            ParsedData &d = m.data();
            const GrammarValue *host = m[1].isMap() ? m[1].map().find("host") : nullptr;
            uriParams(d).set("maddr", host ? *host : GrammarValue());
            const GrammarMap &saved = m[0].map();
            const GrammarValue *h = saved.find("host");
            const GrammarValue *t = saved.find("host_type");
            d.host = h->isNull() ? std::nullopt : std::optional<std::string>(h->str());
            d.host_type = t->isNull() ? std::nullopt : std::optional<std::string>(t->str());
            return GrammarValue();
        });
    r.rule("lr_param", seq({paramName("lr"), opt(seq({ch('='), ref("token")}))}))
        .then([](const Match &m) {
            // A value after "lr=" is matched but dropped: ";lr" and ";lr=true" both end up as a
            // name without a value.
            uriParams(m.data()).set("lr", GrammarValue());
            return m.value();
        });
    r.rule("other_param", seq({ref("pname"), opt(seq({ch('='), ref("pvalue")}))}))
        .then([](const Match &m) {
            // GrammarMap compares keys exactly, so the name is lowered to let ";MADDR=h" and
            // ";maddr=h" share one entry.
            const std::string name = lowered(m[0].str());
            // m[1] is none when there is no '='; otherwise it is the pair of '=' and pvalue, and
            // element 1 is the value.
            GrammarValue value = m[1].isNull() ? GrammarValue() : m[1].at(1);
            // ";Transport=TCP" arrives here because of its capital letter, and is lowered to give
            // the same entry as transport_param would.
            if (name == "transport" && value.isString())
                value = GrammarValue(lowered(value.str()));
            uriParams(m.data()).set(name, std::move(value));
            return GrammarValue();
        });
    r.rule("pname", plus(ref("paramchar"))).then(matchedText, Reads::textOnly);
    r.rule("pvalue", plus(ref("paramchar"))).then(matchedText, Reads::textOnly);
    r.rule("paramchar", choice({ref("param_unreserved"), ref("unreserved"), ref("escaped")}))
        .memo();
    r.rule("param_unreserved", anyOf("[]/:&+$")).lexeme();

    r.rule("headers", seq({ch('?'), ref("header"), star(seq({ch('&'), ref("header")}))}));
    r.rule("header", seq({ref("hname"), ch('='), ref("hvalue")})).memo().then([](const Match &m) {
        ParsedData &d = m.data();
        const std::string name = lowered(m[0].flatText());
        // Repeated names collect in one list in the order they appear: "?a=1&A=2" gives a the
        // values "1" and "2". The list is copied, extended and set again because list() gives
        // read-only access.
        GrammarValue *values = d.uri_headers.find(name);
        GrammarList list = values ? values->list() : GrammarList();
        list.push_back(GrammarValue(m[2].flatText()));
        d.uri_headers.set(name, GrammarValue(std::move(list)));
        return GrammarValue();
    });
    r.rule("hname", plus(choice({ref("hnv_unreserved"), ref("unreserved"), ref("escaped")})));
    // star lets a header have an empty value, as in "?subject=", while hname needs at least one
    // character.
    r.rule("hvalue", star(choice({ref("hnv_unreserved"), ref("unreserved"), ref("escaped")})));
    r.rule("hnv_unreserved", anyOf("[]/?:+$")).memo().lexeme();

    r.rule("mark", anyOf("-_.!~*'()")).lexeme();
    r.rule("unreserved", choice({ref("alphanum"), ref("mark")})).memo();
    r.rule("escaped", seq({ch('%'), ref("HEXDIG"), ref("HEXDIG")}))
        .memo()
        .lexeme()
        .then(matchedText, Reads::textOnly);
}

} // namespace talvenet::rules
