#include "talvenet/grammar/fast/fast_uri.h"

#include "talvenet/grammar/fast/fast_address.h"
#include "talvenet/grammar/fast/fast_host.h"
#include "talvenet/grammar/fast/fast_scanner.h"
#include "talvenet/grammar/grammar_parser.h"
#include "talvenet/grammar/parsed_data.h"

namespace talvenet::fast {

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    return (c | 0x20) - 'a' + 10;
}

// The user with its escapes turned into bytes; nothing when those bytes are no UTF-8 text,
// which the grammar rejects by an exception of its own.
std::optional<std::string> decodedUser(std::string_view text)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%') {
            bytes += char(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            bytes += text[i];
        }
    }
    if (!GrammarParser::isUtf8(bytes))
        return std::nullopt;
    return bytes;
}

// Nothing of the parameter's characters may follow a value the grammar reads with a rule of its
// own: the rule would stop there and leave the rest to the URI's caller.
void needValueEnd(FastScanner &s)
{
    s.need(!s.is(ParamChar) && s.peek() != '%');
}

// The value of "user=": "phone" and "ip" win even inside a longer token, anything else is a
// token; lower-cased.
void readUserParam(FastScanner &s, ParamMap &params)
{
    const std::string_view value = s.run(Token);
    s.need(!value.empty() && !(value.front() == 'p' && extendsLiteral(value, {"phone"})) &&
           !(value.front() == 'i' && extendsLiteral(value, {"ip"})));
    needValueEnd(s);
    params.set("user", lowered(value));
}

// One uri-parameter after its ";". The grammar's own rules for transport, user, method, ttl, maddr
// and lr apply only to a lower-case first letter; any other case is a generic parameter.
void readUriParam(FastScanner &s, ParamMap &params)
{
    bool escaped = false;
    const std::string_view name = s.runEscaped(ParamChar, escaped);
    if (!s.need(!name.empty() && s.peek() != '%'))
        return;
    const char first = name.front();
    const bool valued = s.peek() == '=';
    std::string key = lowered(name);
    if (valued && first == 't' && key == "transport") {
        s.eat('=');
        const std::string_view value = s.run(Token);
        if (!s.need(!value.empty()))
            return;
        const char v = value.front();
        if (v == 'u' || v == 't' || v == 's')
            s.need(!extendsLiteral(value, {"udp", "tcp", "tls", "sctp"}));
        params.set("transport", lowered(value));
        return;
    }
    if (valued && first == 'u' && key == "user") {
        s.eat('=');
        readUserParam(s, params);
        return;
    }
    if (valued && first == 'm' && key == "method") {
        s.eat('=');
        params.set("method", std::string(readMethod(s)));
        needValueEnd(s);
        return;
    }
    if (valued && first == 'm' && key == "maddr") {
        s.eat('=');
        params.set("maddr", readHost(s).text);
        needValueEnd(s);
        return;
    }
    if (valued && first == 't' && key == "ttl") {
        s.eat('=');
        const std::string_view digits = s.digits(3);
        s.need(!digits.empty());
        needValueEnd(s);
        params.set("ttl", std::to_string(GrammarParser::parseInt(digits)));
        return;
    }
    if (first == 'l' && key.starts_with("lr")) {
        s.need(key.size() == 2 && !valued);
        params.set("lr", std::nullopt);
        return;
    }
    std::optional<std::string> value;
    if (valued) {
        s.eat('=');
        const std::string_view text = s.runEscaped(ParamChar, escaped);
        s.need(!text.empty() && s.peek() != '%');
        value = key == "transport" ? lowered(text) : std::string(text);
    }
    params.set(std::move(key), std::move(value));
}

// headers: "?" header *( "&" header ), each name = value; names lower-cased, values as written,
// a repeated name collecting its values.
void readUriHeaders(FastScanner &s, HeaderMap &headers)
{
    do {
        bool escaped = false;
        const std::string_view name = s.runEscaped(HeaderChar, escaped);
        s.need(!name.empty() && s.eat('='));
        const std::string_view value = s.runEscaped(HeaderChar, escaped);
        s.need(s.peek() != '%');
        if (s.failed())
            return;
        headers[lowered(name)].emplace_back(value);
    } while (s.eat('&'));
}

} // namespace

std::optional<URI> readSipUri(FastScanner &s, ParsedData &data, bool bare)
{
    std::string scheme;
    if (s.eatAnyCase("sips"))
        scheme = "sips";
    else if (s.eatAnyCase("sip"))
        scheme = "sip";
    if (!s.need(!scheme.empty() && s.eat(':')))
        return std::nullopt;

    // userinfo is tried first; its password part is stored even when no "@" follows.
    const std::size_t start = s.pos();
    const bool plus = s.eat('+');
    bool escaped = false;
    const std::string_view userText = s.runEscaped(User, escaped);
    std::optional<std::string> user;
    if (!userText.empty() && s.peek() != '%') {
        if (s.eat(':')) {
            bool passwordEscaped = false;
            const std::string_view password = s.runEscaped(Password, passwordEscaped);
            s.need(s.peek() != '%');
            data.password = std::string(password);
        }
        if (s.eat('@')) {
            user = plus ? "+" : "";
            if (!escaped) {
                *user += userText;
            } else if (std::optional<std::string> decoded = decodedUser(userText)) {
                *user += *decoded;
            } else {
                s.giveUp();
            }
        }
    }
    if (!user)
        s.setPos(start);

    std::string host = readHost(s).text;
    std::optional<int> port;
    if (s.eat(':')) {
        const std::string_view digits = s.digits(5);
        s.need(!s.is(Digit));
        port = int(GrammarParser::parseInt(digits));
    }

    ParamMap params;
    HeaderMap headers;
    if (!bare) {
        if (s.peek() == ';')
            params.reserve(4); // room for the usual few, instead of growing one by one
        while (s.eat(';'))
            readUriParam(s, params);
        if (s.eat('?'))
            readUriHeaders(s, headers);
    }
    if (s.failed() || host.empty())
        return std::nullopt;

    // What the URI rule's action leaves in the record besides the URI itself.
    data.scheme.reset();
    data.user.reset();
    data.host.reset();
    data.host_type.reset();
    data.port.reset();
    if (!bare) {
        data.uri_params.reset();
        data.uri_headers = GrammarMap();
    }
    return URI(std::move(scheme), std::move(user), std::move(host), port, std::move(params),
               std::move(headers));
}

} // namespace talvenet::fast
