#include "talvenet/grammar/fast/fast_address.h"

#include "talvenet/exceptions.h"
#include "talvenet/grammar/fast/fast_scanner.h"
#include "talvenet/grammar/grammar_parser.h"
#include "talvenet/grammar/parsed_data.h"
#include "talvenet/uri.h"

#include <memory>

namespace talvenet::fast {

namespace {

int byteAt(std::string_view text, std::size_t i)
{
    return i < text.size() ? static_cast<unsigned char>(text[i]) : -1;
}

bool isDigitAt(std::string_view text, std::size_t i)
{
    return isClass(byteAt(text, i), Digit);
}

// dec-octet as an ordered choice: "25" %x30-35 / "2" %x30-34 DIGIT / "1" 2DIGIT / %x31-39 DIGIT
// / DIGIT; the first alternative that matches wins and is never reopened.
std::size_t decOctetEnd(std::string_view text, std::size_t p)
{
    const int c = byteAt(text, p);
    if (c == '2') {
        if (byteAt(text, p + 1) == '5' && byteAt(text, p + 2) >= '0' && byteAt(text, p + 2) <= '5')
            return p + 3;
        if (byteAt(text, p + 1) >= '0' && byteAt(text, p + 1) <= '4' && isDigitAt(text, p + 2))
            return p + 3;
    }
    if (c == '1' && isDigitAt(text, p + 1) && isDigitAt(text, p + 2))
        return p + 3;
    if (c >= '1' && c <= '9' && isDigitAt(text, p + 1))
        return p + 2;
    if (isDigitAt(text, p))
        return p + 1;
    return std::string_view::npos;
}

// One uri-parameter after its ";". The grammar's own rules for transport, user, method, ttl, maddr
// and lr apply only to a lower-case first letter; those whose reading has side effects (user,
// method, ttl, maddr) are left to the grammar.
void readUriParam(FastScanner &s, ParamMap &params)
{
    const std::string_view name = s.run(ParamChar);
    need(!name.empty() && s.peek() != '%');
    const char first = name.front();
    const bool valued = s.peek() == '=';
    const std::string key = lowered(name);
    if (first == 't' && key == "transport" && valued) {
        s.eat('=');
        const std::string_view value = s.run(Token);
        need(!value.empty());
        const char v = value.front();
        if (v == 'u' || v == 't' || v == 's')
            need(!extendsLiteral(value, {"udp", "tcp", "tls", "sctp"}));
        params.set("transport", lowered(value));
        return;
    }
    need(!(valued && ((first == 't' && key == "ttl") || (first == 'u' && key == "user") ||
                      (first == 'm' && (key == "method" || key == "maddr")))));
    if (first == 'l' && key.starts_with("lr")) {
        need(key.size() == 2 && !valued);
        params.set("lr", std::nullopt);
        return;
    }
    std::optional<std::string> value;
    if (valued) {
        s.eat('=');
        const std::string_view text = s.run(ParamChar);
        need(!text.empty() && s.peek() != '%');
        value = key == "transport" ? lowered(text) : std::string(text);
    }
    params.set(key, std::move(value));
}

// The host rule: a host name (lower-cased) or, failing that, an IPv4 address.
std::string readUriHost(FastScanner &s)
{
    const std::string_view text = s.text();
    const std::size_t from = s.pos();
    need(s.is(Alphanum));
    std::size_t end = hostnameEnd(text, from);
    std::string host;
    if (end != std::string_view::npos) {
        host = lowered(text.substr(from, end - from));
    } else {
        need(s.is(Digit));
        end = ipv4End(text, from);
        need(end != std::string_view::npos);
        host = std::string(text.substr(from, end - from));
    }
    s.setPos(end);
    return host;
}

// The unquoted display name: tokens joined by one blank whatever white space stood between them.
std::string readTokenWords(FastScanner &s)
{
    std::string name(s.run(Token));
    for (;;) {
        const std::size_t before = s.pos();
        if (s.peek() != ' ' && s.peek() != '\t')
            break;
        s.blanks();
        if (!s.is(Token)) {
            s.setPos(before);
            break;
        }
        name += ' ';
        name += s.run(Token);
    }
    return name;
}

} // namespace

std::size_t hostnameEnd(std::string_view text, std::size_t from)
{
    std::size_t p = from;
    // Labels followed by a dot are taken while a letter or digit follows the dot; what is left
    // must be the top label, which begins with a letter.
    while (isClass(byteAt(text, p), Alphanum)) {
        std::size_t e = p + 1;
        while (isClass(byteAt(text, e), Label))
            ++e;
        if (byteAt(text, e) == '.' && isClass(byteAt(text, e + 1), Alphanum)) {
            p = e + 1;
            continue;
        }
        break;
    }
    if (!isClass(byteAt(text, p), Alpha))
        return std::string_view::npos;
    std::size_t e = p + 1;
    while (isClass(byteAt(text, e), Label))
        ++e;
    if (byteAt(text, e) == '.')
        ++e;
    return e;
}

std::size_t ipv4End(std::string_view text, std::size_t from)
{
    std::size_t p = from;
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (byteAt(text, p) != '.')
                return std::string_view::npos;
            ++p;
        }
        p = decOctetEnd(text, p);
        if (p == std::string_view::npos)
            return p;
    }
    return p;
}

URI readSipUri(FastScanner &s, ParsedData &data)
{
    std::string scheme;
    if (s.eatAnyCase("sips"))
        scheme = "sips";
    else if (s.eatAnyCase("sip"))
        scheme = "sip";
    else
        throw GiveUp();
    need(s.eat(':'));

    // userinfo is tried first; its password part is stored even when no "@" follows.
    const std::size_t start = s.pos();
    const bool plus = s.eat('+');
    const std::string_view userText = s.run(User);
    need(s.peek() != '%');
    std::optional<std::string> user;
    if (!userText.empty()) {
        if (s.eat(':')) {
            const std::string_view password = s.run(Password);
            need(s.peek() != '%');
            data.password = std::string(password);
        }
        if (s.eat('@')) {
            user = plus ? "+" : "";
            *user += userText;
        }
    }
    if (!user)
        s.setPos(start);

    std::string host = readUriHost(s);
    std::optional<int> port;
    if (s.eat(':')) {
        const std::string_view digits = s.digits(5);
        need(!s.is(Digit));
        port = int(GrammarParser::parseInt(digits));
    }

    ParamMap params;
    if (s.peek() == ';')
        params.reserve(4); // room for the usual few, instead of growing one by one
    while (s.eat(';'))
        readUriParam(s, params);
    need(s.peek() != '?');

    // What the URI rule's action leaves in the record besides the URI itself.
    data.scheme.reset();
    data.user.reset();
    data.host.reset();
    data.host_type.reset();
    data.port.reset();
    data.uri_params.reset();
    data.uri_headers = GrammarMap();
    try {
        return URI(std::move(scheme), std::move(user), std::move(host), port, std::move(params));
    } catch (const TypeError &) {
        throw GiveUp();
    }
}

URI readNameAddr(FastScanner &s, ParsedData &data, bool addrSpecFirst)
{
    const int first = s.peek();
    need(first != ' ' && first != '\t' && first != '\r' && first != '\n');
    if (first == '"') {
        data.display_name = unquoted(readQuoted(s));
        s.blanks();
    } else if (s.is(Token)) {
        need(!addrSpecFirst || (first != 's' && first != 'S'));
        data.display_name = readTokenWords(s);
        s.blanks();
    }
    need(s.eat('<'));
    URI uri = readSipUri(s, data);
    need(s.eat('>'));
    s.blanks();
    return uri;
}

GenericParam readGenericParam(FastScanner &s)
{
    GenericParam param;
    param.name = s.run(Token);
    need(!param.name.empty());
    if (s.separator('=')) {
        if (s.is(Token))
            param.value = s.run(Token);
        else if (s.peek() == '"')
            param.value = readQuoted(s);
        else
            throw GiveUp();
    }
    return param;
}

void readGenericParam(FastScanner &s, ParsedData &data)
{
    const GenericParam param = readGenericParam(s);
    if (!data.params)
        data.params = GrammarMap();
    std::string key = lowered(param.name);
    if (key == "branch")
        data.branch = param.value ? std::optional<std::string>(*param.value) : std::nullopt;
    data.params->set(std::move(key), param.value ? GrammarValue(*param.value) : GrammarValue());
}

void readGenericParam(FastScanner &s, ParamMap &params)
{
    const GenericParam param = readGenericParam(s);
    params.set(lowered(param.name),
               param.value ? std::optional<std::string>(*param.value) : std::nullopt);
}

std::string_view readQuoted(FastScanner &s)
{
    const std::size_t from = s.pos();
    need(s.eat('"'));
    for (;;) {
        if (s.eat('"'))
            return s.slice(from);
        if (s.eat('\\'))
            need(s.is(QuotedText) || s.peek() == '"' || s.peek() == '\\');
        else
            need(s.is(QuotedText));
        s.setPos(s.pos() + 1);
    }
}

std::string unquoted(std::string_view quoted)
{
    std::string out;
    out.reserve(quoted.size());
    const std::size_t close = quoted.size() - 1;
    for (std::size_t i = 1; i < close; ++i) {
        if (quoted[i] == '\\' && i + 1 < close)
            ++i;
        out += quoted[i];
    }
    return out;
}

std::string_view readMethod(FastScanner &s)
{
    static constexpr std::string_view known[] = {
        "INVITE", "ACK", "OPTIONS", "BYE", "CANCEL", "REGISTER", "SUBSCRIBE", "NOTIFY", "REFER"};
    const std::size_t from = s.pos();
    for (std::string_view name : known)
        if (s.eatExact(name))
            return s.slice(from);
    const std::string_view token = s.run(Token);
    need(!token.empty());
    return token;
}

std::int64_t readNumber(FastScanner &s)
{
    const std::string_view digits = s.run(Digit);
    need(!digits.empty());
    return GrammarParser::parseInt(digits);
}

} // namespace talvenet::fast
