/*
 * Reads the first line and common header values of SIP messages straight from their text. parse
 * finds the start rule in a table and runs its reader over a FastScanner, while addressEntries
 * runs the address list reader directly. A reader consumes the text from left to right and ends
 * with requireEnd, because leftover text means a shape it does not follow. Giving up is a lasting
 * mark on the scanner, so a reader may carry on after a failed need; its half-built value is
 * dropped once failed() is tested. An optional URI can be empty after a failure and must be tested
 * before it is dereferenced.
 */
#include "talvenet/grammar/fast/fast_paths.h"

#include "talvenet/grammar/fast/fast_address.h"
#include "talvenet/grammar/fast/fast_host.h"
#include "talvenet/grammar/fast/fast_scanner.h"
#include "talvenet/grammar/fast/fast_uri.h"
#include "talvenet/grammar/grammar_parser.h"
#include "talvenet/grammar/parsed_data.h"
#include "talvenet/grammar/rules_headers_support.h"
#include "talvenet/name_addr_header.h"
#include "talvenet/uri.h"

#include <algorithm>
#include <array>
#include <memory>

namespace talvenet::fast {

namespace {

using Record = std::shared_ptr<ParsedData>;

// The record is shared because the GrammarValue built from it outlives the reader that filled it.
Record newRecord()
{
    return std::make_shared<ParsedData>();
}

// literal EQUAL: the literal (any case) then blanks and "="; the cursor moves only on a match.
bool namedValue(FastScanner &s, std::string_view lowerLiteral)
{
    // The literal can match where "=" does not follow: "tagged=1" read with "tag" passes the first
    // test and fails the second, so the start is kept to undo both.
    const std::size_t from = s.pos();
    if (s.eatAnyCase(lowerLiteral) && s.separator('='))
        return true;
    s.setPos(from);
    return false;
}

// A run of digits that a number rule consumes whole; digits running on into a token are left to
// the grammar (which stops after the digits).
std::int64_t wholeNumber(FastScanner &s)
{
    const std::int64_t value = readNumber(s);
    // In "60;x" the ";" is no Token byte and the number stands; in "60s" the "s" is one, so the
    // scanner gives up.
    s.need(!s.is(Token));
    return value;
}

void requireEnd(FastScanner &s)
{
    s.need(s.atEnd());
}

// --- first line ------------------------------------------------------------------------------

void readSipVersion(FastScanner &s)
{
    s.need(s.eatAnyCase("sip") && s.eat('/'));
    // Both runs of digits must be non-empty, but their values are not kept or compared, so
    // "SIP/3.1" is read like "SIP/2.0".
    s.need(!s.run(Digit).empty() && s.eat('.') && !s.run(Digit).empty());
}

// The start of the text decides the kind of line: "SIP/2.0 200 OK" fills status_code with 200 and
// reason_phrase with "OK", while "INVITE sip:bob@host SIP/2.0" fills method_text and uri.
GrammarValue requestResponse(FastScanner &s)
{
    Record d = newRecord();
    if (startsAnyCase(s.text(), "sip/")) {
        readSipVersion(s);
        s.need(s.eat(' '));
        const std::string_view code = s.digits(3);
        // digits stops after three, so in "2000" the last digit stands where the space must be and
        // the scanner gives up. The space is required even when the phrase after it is empty.
        s.need(code.size() == 3 && s.eat(' '));
        d->status_code = GrammarParser::parseInt(code);
        // The Reason class has no "%" and no byte above ASCII, so a phrase with either ends the
        // run early and requireEnd gives up.
        const std::string_view phrase = s.run(Reason);
        requireEnd(s);
        d->reason_phrase = std::string(phrase);
        return GrammarValue(d);
    }
    d->method_text = std::string(readMethod(s));
    s.need(s.eat(' '));
    std::optional<URI> uri = readSipUri(s, *d);
    // Leaves before the optional is dereferenced; going on with an empty one would be undefined
    // behaviour.
    if (!uri)
        return {};
    d->uri = std::make_shared<URI>(std::move(*uri));
    s.need(s.eat(' '));
    readSipVersion(s);
    requireEnd(s);
    return GrammarValue(d);
}

GrammarValue sipUri(FastScanner &s)
{
    ParsedData d;
    std::optional<URI> uri = readSipUri(s, d);
    requireEnd(s);
    // Tested after requireEnd, which can itself give up, and before *uri, which is empty when
    // readSipUri has failed.
    if (s.failed())
        return {};
    return GrammarValue(std::make_shared<URI>(std::move(*uri)));
}

// --- addresses ---------------------------------------------------------------------------------
// The address rules below return a header (or a list of them), never their record: the header's
// parameters are collected straight into it.

GrammarValue nameAddr(URI &&uri, ParsedData &d, ParamMap &&params)
{
    return GrammarValue(std::make_shared<NameAddrHeader>(std::move(uri), std::move(d.display_name),
                                                         std::move(params)));
}

// The tag is kept apart from the other parameters while reading and handed to withTagParam at the
// end, as nullopt when there was none.
GrammarValue fromOrTo(FastScanner &s)
{
    ParsedData d;
    std::optional<URI> uri = readNameAddr(s, d, true);
    ParamMap params;
    std::optional<std::string> tag;
    while (s.separator(';')) {
        params.reserve(4); // the tag joins them later without growing the list
        const std::size_t from = s.pos();
        // A tag with no token after "=", such as a quoted one, is rewound and read as a generic
        // parameter. A repeated tag replaces the earlier one.
        if (namedValue(s, "tag") && s.is(Token)) {
            tag = std::string(s.run(Token));
            continue;
        }
        s.setPos(from);
        readGenericParam(s, params);
    }
    requireEnd(s);
    if (s.failed())
        return {};
    return header_rules::withTagParam(nameAddr(std::move(*uri), d, std::move(params)), tag);
}

// Unlike in fromOrTo, a "tag" gets no treatment of its own here: each parameter goes through
// readGenericParam.
GrammarValue nameAddrHeader(FastScanner &s, bool addrSpecFirst)
{
    ParsedData d;
    std::optional<URI> uri = readNameAddr(s, d, addrSpecFirst);
    ParamMap params;
    while (s.separator(';'))
        readGenericParam(s, params);
    requireEnd(s);
    if (s.failed())
        return {};
    return nameAddr(std::move(*uri), d, std::move(params));
}

// contact-params: "q" (a number) is left to the grammar, "expires" with digits is an integer,
// everything else a generic parameter.
void readContactParam(FastScanner &s, ParamMap &params)
{
    // Looks at the first letter only, so any parameter whose name starts with a lower-case "q"
    // makes the scanner give up; an upper-case "Q" falls through to the generic reader.
    s.need(s.peek() != 'q');
    if (s.peek() == 'e' || s.peek() == 'E') {
        const std::size_t from = s.pos();
        if (namedValue(s, "expires") && s.is(Digit)) {
            // The value passes through an integer and is stored as its plain decimal text. An
            // "expires" not followed by a digit is rewound and read as a generic parameter.
            params.set("expires", std::to_string(wholeNumber(s)));
            return;
        }
        s.setPos(from);
    }
    readGenericParam(s, params);
}

// A comma-separated list of addresses (Contact, Record-Route): one header entry each, with the
// text of the address as written, appended to entries.
template<typename Entries>
void readAddressList(FastScanner &s, bool contact, Entries &entries)
{
    // "*" (every binding of a REGISTER) stands alone and has no address.
    if (contact && s.eat('*')) {
        // Nothing is appended for "*", so success with an empty list is a valid outcome that
        // callers must tell apart from giving up.
        s.blanks();
        requireEnd(s);
        return;
    }
    ParsedData d;
    do {
        // Stops a "*" that follows a comma, and one that opens a list other than Contact.
        s.need(s.peek() != '*');
        const std::size_t from = s.pos();
        std::optional<URI> uri = readNameAddr(s, d, contact);
        ParamMap params;
        while (s.separator(';')) {
            params.reserve(4);
            if (contact)
                readContactParam(s, params);
            else
                readGenericParam(s, params);
        }
        // Must come before the entry is built, since uri may be empty once the scanner has given
        // up. Entries appended earlier stay in the list, so the caller has to test failed() before
        // using it.
        if (s.failed())
            return;
        // A separator that does not match puts the cursor back, so the blanks it skipped while
        // looking for ";" are not part of the slice.
        entries.push_back(HeaderEntry{std::string(s.slice(from)),
                                      nameAddr(std::move(*uri), d, std::move(params))});
        // The record is reused for the next address, and moving out of an optional leaves it
        // engaged; without the reset an address with no display name could appear to have an empty
        // one.
        d.display_name.reset();
    } while (s.separator(','));
    requireEnd(s);
}

// The record only holds the entries while they are collected; the returned value is made from them
// before it goes out of scope.
GrammarValue addressList(FastScanner &s, bool contact)
{
    ParsedData d;
    readAddressList(s, contact, d.header_entries);
    return header_rules::headerEntriesValue(d);
}

// --- Via -----------------------------------------------------------------------------------------

// The via-params with rules of their own; the rules for maddr and received write the host they
// read into the record, over the sent-by host.
void readViaParam(FastScanner &s, ParsedData &d)
{
    const std::size_t from = s.pos();
    if (namedValue(s, "ttl")) {
        // At most three digits are taken and none are stored. In "ttl=1234" the "4" stays behind,
        // matches no separator, and makes requireEnd give up.
        s.need(!s.digits(3).empty());
        return;
    }
    if (namedValue(s, "maddr")) {
        Host host = readHost(s);
        d.host = std::move(host.text);
        d.host_type = host.type;
        return;
    }
    if (namedValue(s, "received")) {
        // IPv4 is tried first, then IPv6 without brackets, unlike the bracketed form of the
        // sent-by host. Either one replaces the host and host_type read earlier.
        std::size_t end = ipv4End(s.text(), s.pos());
        d.host_type = "IPv4";
        if (end == std::string_view::npos) {
            end = ipv6End(s.text(), s.pos());
            d.host_type = "IPv6";
        }
        if (!s.need(end != std::string_view::npos))
            return;
        d.host = std::string(s.slice(s.pos(), end));
        s.setPos(end);
        return;
    }
    if (namedValue(s, "rport")) {
        // Digits are optional after "rport=" and are not stored; a sixth digit makes the scanner
        // give up. A bare "rport" has no "=" and is read as a generic parameter.
        s.digits(5);
        s.need(!s.is(Digit));
        return;
    }
    if (namedValue(s, "branch")) {
        const std::string_view branch = s.run(Token);
        s.need(!branch.empty());
        d.branch = std::string(branch);
        return;
    }
    s.setPos(from);
    readGenericParam(s, d);
}

// One record serves the whole comma-separated list, so a later element overwrites the fields it
// sets, while a field it does not set, such as an absent port, keeps its earlier value.
GrammarValue via(FastScanner &s)
{
    Record d = newRecord();
    do {
        // Any casing of "sip" is stored as "SIP". A longer name such as "sipx" also matches here,
        // then gives up because "x" is not the "/" required next.
        if (s.eatAnyCase("sip")) {
            d->protocol = "SIP";
        } else {
            const std::string_view name = s.run(Token);
            s.need(!name.empty());
            d->protocol = std::string(name);
        }
        s.need(s.separator('/'));
        s.need(!s.run(Token).empty());
        s.need(s.separator('/'));
        const std::string_view transport = s.run(Token);
        // "UDP" passes and so does an unlisted name, but "udpx" extends a listed literal and is
        // left to the grammar.
        s.need(!transport.empty() && !extendsLiteral(transport, {"udp", "tcp", "tls", "sctp"}));
        s.someBlanks();

        // The sent-by host as written: an IPv4 address, a bracketed IPv6 address or a name.
        const std::size_t hostStart = s.pos();
        // A leading digit does not prove an address: when ipv4End finds no match, as for
        // "3com.example", the text is tried as a host name below.
        std::size_t end = s.is(Digit) ? ipv4End(s.text(), hostStart) : std::string_view::npos;
        if (end != std::string_view::npos) {
            d->host_type = "IPv4";
        } else if (s.peek() == '[') {
            end = ipv6ReferenceEnd(s.text(), hostStart);
            d->host_type = "IPv6";
        } else {
            end = hostnameEnd(s.text(), hostStart);
            d->host_type = "domain";
        }
        if (!s.need(end != std::string_view::npos))
            return {};
        // The cursor has to move first, because slice(hostStart) ends at the cursor.
        s.setPos(end);
        d->host = std::string(s.slice(hostStart));
        if (s.separator(':')) {
            const std::string_view port = s.digits(5);
            // A port of six or more digits leaves a digit here and gives up instead of being cut
            // to five.
            s.need(!s.is(Digit));
            d->port = GrammarParser::parseInt(port);
        }
        while (s.separator(';'))
            readViaParam(s, *d);
    } while (s.separator(','));
    requireEnd(s);
    return GrammarValue(d);
}

// --- other headers -------------------------------------------------------------------------------

GrammarValue cseq(FastScanner &s)
{
    Record d = newRecord();
    d->cseq = readNumber(s);
    // The blank between number and method is required: "314 INVITE" gives cseq 314 and method_text
    // "INVITE", while "314INVITE" gives up.
    s.someBlanks();
    d->method_text = std::string(readMethod(s));
    requireEnd(s);
    return GrammarValue(d);
}

GrammarValue callId(FastScanner &s)
{
    s.need(!s.run(Word).empty());
    // "@" is not in the Word class, so it is consumed only when a word follows. In "abc@" it stays
    // unread and requireEnd gives up.
    if (s.peek() == '@' && s.is(Word, 1)) {
        s.eat('@');
        s.run(Word);
    }
    requireEnd(s);
    return GrammarValue(s.text());
}

GrammarValue number(FastScanner &s)
{
    const std::int64_t value = readNumber(s);
    requireEnd(s);
    return GrammarValue(value);
}

GrammarValue contentType(FastScanner &s)
{
    const std::string_view type = s.run(Token);
    // "text" passes, while "texty" extends a listed literal and gives up. The parts are only
    // checked; the value returned is the whole text as written.
    s.need(!type.empty() &&
           !extendsLiteral(type, {"text", "image", "audio", "video", "application", "message"}));
    s.need(s.separator('/') && !s.run(Token).empty());
    while (s.separator(';')) {
        s.need(!s.run(Token).empty() && s.separator('='));
        if (s.peek() == '"')
            readQuoted(s);
        else
            s.need(!s.run(Token).empty());
    }
    requireEnd(s);
    return GrammarValue(s.text());
}

GrammarValue sessionExpires(FastScanner &s)
{
    Record d = newRecord();
    d->expires = wholeNumber(s);
    while (s.separator(';')) {
        const std::size_t from = s.pos();
        if (namedValue(s, "refresher")) {
            const std::string_view who = s.run(Token);
            if (equalsAnyCase(who, "uac") || equalsAnyCase(who, "uas")) {
                d->refresher = lowered(who);
                continue;
            }
            // "uacx" gives up here, but an unrelated value such as "other" is rewound and kept as
            // a generic parameter.
            s.need(!extendsLiteral(who, {"uac", "uas"}));
            s.setPos(from);
        }
        readGenericParam(s, *d);
    }
    requireEnd(s);
    return GrammarValue(d);
}

// option-tag *( COMMA option-tag ): the tags in their order.
GrammarValue optionTags(FastScanner &s)
{
    GrammarList tags;
    tags.reserve(4);
    do {
        const std::string_view tag = s.run(Token);
        // Catches an empty element, so a trailing or doubled comma gives up.
        s.need(!tag.empty());
        tags.emplace_back(tag);
    } while (s.separator(','));
    requireEnd(s);
    return GrammarValue(std::move(tags));
}

GrammarValue supported(FastScanner &s)
{
    // An empty value is accepted here and gives a default GrammarValue, whereas optionTags alone
    // would give up on it.
    if (s.atEnd())
        return GrammarValue();
    return optionTags(s);
}

GrammarValue event(FastScanner &s)
{
    Record d = newRecord();
    s.need(!s.run(TokenNoDot).empty());
    // A dot is taken only with a name byte after it: "presence.winfo" is read whole, while
    // "presence." leaves its dot for requireEnd to reject.
    while (s.peek() == '.' && s.is(TokenNoDot, 1)) {
        s.eat('.');
        s.run(TokenNoDot);
    }
    // slice(0) covers the text from its very start to the cursor, so this must run before any
    // parameter is read.
    d->event = lowered(s.slice(0));
    while (s.separator(';'))
        readGenericParam(s, *d);
    requireEnd(s);
    return GrammarValue(d);
}

GrammarValue subscriptionState(FastScanner &s)
{
    Record d = newRecord();
    const std::string_view state = s.run(Token);
    // The state is checked but not stored in the record; "active" passes and "activex" gives up.
    s.need(!state.empty() && !extendsLiteral(state, {"active", "pending", "terminated"}));
    while (s.separator(';')) {
        const std::size_t from = s.pos();
        if (namedValue(s, "reason") && s.is(Token)) {
            // The reason is checked in the same way and dropped. Each test in this loop that fails
            // after its name has matched rewinds to from, so the next one starts at the parameter
            // name again.
            s.need(
                !extendsLiteral(s.run(Token), {"deactivated", "giveup", "invariant", "noresource",
                                               "probation", "rejected", "timeout"}));
            continue;
        }
        s.setPos(from);
        if (namedValue(s, "expires") && s.is(Digit)) {
            d->expires = wholeNumber(s);
            continue;
        }
        s.setPos(from);
        if (namedValue(s, "retry_after") && s.is(Digit)) {
            wholeNumber(s);
            continue;
        }
        s.setPos(from);
        readGenericParam(s, *d);
    }
    requireEnd(s);
    return GrammarValue(d);
}

// --- digest challenge ----------------------------------------------------------------------------

void readAuthParam(FastScanner &s, ParsedData &d)
{
    const std::string_view name = s.run(Token);
    s.need(!name.empty() && s.separator('='));
    if (s.peek() == '"') {
        // A quoted value is stored without its quotes, a token value as written.
        d.auth_params.set(std::string(name), GrammarValue(unquoted(readQuoted(s))));
    } else {
        const std::string_view value = s.run(Token);
        s.need(!value.empty());
        d.auth_params.set(std::string(name), GrammarValue(value));
    }
}

void readQopOptions(FastScanner &s, ParsedData &d)
{
    s.eat('"');
    do {
        const std::string_view value = s.run(Token);
        s.need(!value.empty());
        // Values are matched whole, so "auth" and "auth-int" are kept in lower case, "auth-x"
        // gives up, and a value without that prefix is kept too.
        if (equalsAnyCase(value, "auth-int") || equalsAnyCase(value, "auth"))
            d.qop.push_back(lowered(value));
        else if (startsAnyCase(value, "auth"))
            s.giveUp();
        else
            d.qop.push_back(lowered(value));
    } while (s.eat(','));
    // Commas are taken with no blanks around them, so in "auth, auth-int" the blank makes the next
    // token empty and the scanner gives up.
    s.need(s.eat('"'));
    s.blanks();
}

void readDigestParam(FastScanner &s, ParsedData &d)
{
    const std::size_t from = s.pos();
    // A "domain" parameter is not followed at all: finding one gives up on the whole challenge.
    s.need(!namedValue(s, "domain"));
    // Points at the field to fill when the name is one of the three with a quoted value; if no
    // quote follows, the parameter is rewound and stored in auth_params instead.
    std::optional<std::string> *quotedField = nullptr;
    if (namedValue(s, "realm"))
        quotedField = &d.realm;
    else if (namedValue(s, "nonce"))
        quotedField = &d.nonce;
    else if (namedValue(s, "opaque"))
        quotedField = &d.opaque;
    if (quotedField) {
        if (s.peek() == '"') {
            *quotedField = unquoted(readQuoted(s));
            return;
        }
    } else if (namedValue(s, "stale")) {
        if (s.is(Token)) {
            // Any token other than "true", in any casing, is stored as false.
            d.stale = lowered(s.run(Token)) == "true";
            return;
        }
    } else if (namedValue(s, "algorithm")) {
        if (s.peek() == '"') {
            d.algorithm = uppered(unquoted(readQuoted(s)));
            return;
        }
        const std::string_view value = s.run(Token);
        s.need(!value.empty());
        const std::string upper = uppered(value);
        // "md5-sess" is stored as "MD5-SESS" and an unrelated name is accepted in upper case, but
        // another name starting with "MD5", such as "MD5-x", gives up.
        s.need(!upper.starts_with("MD5") || upper == "MD5" || upper == "MD5-SESS");
        d.algorithm = upper;
        return;
    } else if (namedValue(s, "qop")) {
        if (s.peek() == '"') {
            readQopOptions(s, d);
            return;
        }
    }
    // Reached when the name is unknown or its value has an unexpected form; the cursor returns to
    // the name because namedValue may have consumed it.
    s.setPos(from);
    readAuthParam(s, d);
}

GrammarValue challenge(FastScanner &s)
{
    Record d = newRecord();
    s.need(s.eatAnyCase("digest"));
    // The scheme must be followed by a blank, which also rules out longer names such as "digestx".
    s.someBlanks();
    do
        readDigestParam(s, *d);
    while (s.separator(','));
    requireEnd(s);
    return GrammarValue(d);
}

// --- dispatch ------------------------------------------------------------------------------------

using Reader = GrammarValue (*)(FastScanner &);

struct Entry
{
    std::string_view rule;
    Reader read;
};

// Maps a start rule to its reader. Rules that differ only in a flag use lambdas without captures,
// which convert to plain function pointers. Names must be non-empty, since parse looks at their
// first character.
constexpr Entry readers[] = {
    {"Request_Response", requestResponse},
    {"SIP_URI", sipUri},
    {"Via", via},
    {"From", fromOrTo},
    {"To", fromOrTo},
    {"Contact", [](FastScanner &s) { return addressList(s, true); }},
    {"Record_Route", [](FastScanner &s) { return addressList(s, false); }},
    {"Name_Addr_Header", [](FastScanner &s) { return nameAddrHeader(s, false); }},
    {"Refer_To", [](FastScanner &s) { return nameAddrHeader(s, true); }},
    {"Call_ID", callId},
    {"CSeq", cseq},
    {"Content_Length", number},
    {"Max_Forwards", number},
    {"Expires", number},
    {"Min_Expires", number},
    {"Content_Type", contentType},
    {"Session_Expires", sessionExpires},
    {"Supported", supported},
    {"Require", optionTags},
    {"Proxy_Require", optionTags},
    {"Event", event},
    {"Subscription_State", subscriptionState},
    {"WWW_Authenticate", challenge},
    {"Proxy_Authenticate", challenge},
};

} // namespace

std::span<const std::string_view> rulesWithReaders()
{
    // Built once, on the first call, and kept for the life of the program, so the returned span
    // stays valid.
    static const auto names = [] {
        std::array<std::string_view, std::size(readers)> out;
        std::transform(std::begin(readers), std::end(readers), out.begin(),
                       [](const Entry &entry) { return entry.rule; });
        return out;
    }();
    return names;
}

std::optional<HeaderEntries> addressEntries(std::string_view text, bool contact)
{
    FastScanner scanner(text);
    HeaderEntries entries;
    readAddressList(scanner, contact, entries);
    // Entries read before a failure are dropped here, so a caller sees either the full list or
    // nothing; a lone "*" gives an engaged, empty list.
    if (scanner.failed())
        return std::nullopt;
    return entries;
}

std::optional<GrammarValue> parse(std::string_view text, std::string_view startRule)
{
    const auto found =
        std::find_if(std::begin(readers), std::end(readers), [&](const Entry &entry) {
            // Size is compared first, which both rejects most names cheaply and ensures startRule
            // is not empty when its first character is read.
            return entry.rule.size() == startRule.size() && entry.rule[0] == startRule[0] &&
                   entry.rule == startRule;
        });
    if (found == std::end(readers))
        return std::nullopt;
    FastScanner scanner(text);
    GrammarValue value = found->read(scanner);
    // The only place where a reader's result is accepted or thrown away; the value must not be
    // used before this test.
    if (scanner.failed())
        return std::nullopt;
    return value;
}

} // namespace talvenet::fast
