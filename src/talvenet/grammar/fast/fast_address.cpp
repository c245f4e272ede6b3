/*
 * Readers for the shared parts of header values all advance one FastScanner, and a mismatch marks
 * that scanner as failed instead of throwing. The failure stays set, so a reader may run several
 * steps and test failed() once, and a result counts only while failed() is false. readNameAddr and
 * the parameter readers build on readQuoted, whose views keep quotes and escapes until unquoted()
 * strips them.
 */
#include "talvenet/grammar/fast/fast_address.h"

#include "talvenet/grammar/fast/fast_scanner.h"
#include "talvenet/grammar/fast/fast_uri.h"
#include "talvenet/grammar/grammar_parser.h"
#include "talvenet/grammar/parsed_data.h"

namespace talvenet::fast {

namespace {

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
            // The blanks belong to the name only when another token follows. For "Alice  Bob <"
            // the result is "Alice Bob" and the cursor returns to the blank before '<', which
            // readNameAddr skips itself.
            s.setPos(before);
            break;
        }
        name += ' ';
        name += s.run(Token);
    }
    return name;
}

// The length of the UTF-8 character at the cursor when it is well-formed (the grammar accepts the
// shape of a longer set, then rejects what is not strictly UTF-8); 0 otherwise.
std::size_t utf8CharLength(const FastScanner &s)
{
    const int lead = s.peek();
    const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                              : 0;
    // The size test must come before substr, which would silently shorten a cut-off character:
    // lead byte E2 with one byte left gives 0. The subtraction is unsigned, so the cursor must not
    // lie past the end.
    if (length == 0 || s.text().size() - s.pos() < length ||
        !GrammarParser::isUtf8(s.text().substr(s.pos(), length)))
        return 0;
    return length;
}

bool startsWithSipScheme(const FastScanner &s)
{
    // The colon is part of the test, so in "sip <sip:a@b>" the first word is still read as a
    // display name.
    const std::string_view rest = s.text().substr(s.pos());
    return startsAnyCase(rest, "sip:") || startsAnyCase(rest, "sips:");
}

} // namespace

std::optional<URI> readNameAddr(FastScanner &s, ParsedData &data, bool addrSpecFirst)
{
    const int first = s.peek();
    if (!s.need(first != ' ' && first != '\t' && first != '\r' && first != '\n'))
        return std::nullopt;
    // Once the scheme matches there is no way back to the bracketed form.
    if (addrSpecFirst && startsWithSipScheme(s))
        return readSipUri(s, data, true);
    if (first == '"') {
        data.display_name = unquoted(readQuoted(s));
        s.blanks();
    } else if (s.is(Token)) {
        data.display_name = readTokenWords(s);
        s.blanks();
    }
    if (!s.need(s.eat('<')))
        return std::nullopt;
    std::optional<URI> uri = readSipUri(s, data);
    s.need(s.eat('>'));
    s.blanks();
    // This one test covers the URI, the '>' and the blanks.
    if (s.failed())
        return std::nullopt;
    return uri;
}

GenericParam readGenericParam(FastScanner &s)
{
    GenericParam param;
    param.name = s.run(Token);
    s.need(!param.name.empty());
    // A name without '=' leaves the value unset, while a="" yields the two quote characters.
    if (s.separator('=')) {
        if (s.is(Token))
            param.value = s.run(Token);
        else if (s.peek() == '"')
            param.value = readQuoted(s);
        else
            s.giveUp();
    }
    return param;
}

void readGenericParam(FastScanner &s, ParsedData &data)
{
    const GenericParam param = readGenericParam(s);
    if (s.failed())
        return;
    if (!data.params)
        data.params = GrammarMap();
    std::string key = lowered(param.name);
    // A later branch without a value clears the earlier one. The comparison has to precede the
    // move of key below.
    if (key == "branch")
        data.branch = param.value ? std::optional<std::string>(*param.value) : std::nullopt;
    data.params->set(std::move(key), param.value ? GrammarValue(*param.value) : GrammarValue());
}

void readGenericParam(FastScanner &s, ParamMap &params)
{
    const GenericParam param = readGenericParam(s);
    if (s.failed())
        return;
    params.set(lowered(param.name),
               param.value ? std::optional<std::string>(*param.value) : std::nullopt);
}

std::string_view readQuoted(FastScanner &s)
{
    const std::size_t from = s.pos();
    s.need(s.eat('"'));
    while (!s.failed()) {
        if (s.eat('"'))
            return s.slice(from);
        // Both bytes of an escape are consumed here, so the quote in \" never reaches the closing
        // test above.
        if (s.eat('\\')) {
            s.need(s.is(QuotedText) || s.peek() == '"' || s.peek() == '\\');
            s.setPos(s.pos() + 1);
        } else if (s.is(QuotedText)) {
            s.setPos(s.pos() + 1);
        } else {
            const std::size_t length = utf8CharLength(s);
            s.need(length > 0);
            s.setPos(s.pos() + length);
        }
    }
    return {};
}

std::string unquoted(std::string_view quoted)
{
    std::string out;
    if (quoted.size() < 2)
        return out;
    out.reserve(quoted.size());
    const std::size_t close = quoted.size() - 1;
    for (std::size_t i = 1; i < close; ++i) {
        // The bound keeps i off the closing quote: "a\"b" with its quotes has close = 5 and gives
        // a"b.
        if (quoted[i] == '\\' && i + 1 < close)
            ++i;
        out += quoted[i];
    }
    return out;
}

std::string_view readMethod(FastScanner &s)
{
    // No known name is the start of another, so the first letter picks the one to try.
    static constexpr std::string_view known[] = {
        "INVITE", "ACK", "OPTIONS", "BYE", "CANCEL", "REGISTER", "SUBSCRIBE", "NOTIFY", "REFER"};
    const std::size_t from = s.pos();
    const int first = s.peek();
    // REGISTER and REFER share a letter, so the loop goes on after a failed try. INVITEX yields
    // INVITE and leaves X unread; lower-case "invite" is read as a plain token.
    for (std::string_view name : known)
        if (name.front() == first && s.eatExact(name))
            return s.slice(from);
    const std::string_view token = s.run(Token);
    s.need(!token.empty());
    return token;
}

std::int64_t readNumber(FastScanner &s)
{
    const std::string_view digits = s.run(Digit);
    s.need(!digits.empty());
    return GrammarParser::parseInt(digits);
}

} // namespace talvenet::fast
