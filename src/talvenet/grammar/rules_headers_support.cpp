/*
 * Turns what a match has read into the values that header rules hand back: folded text, numbers,
 * parameter texts and name-address headers. The overloads taking a Match fetch the parse record
 * from it and pass on to the ones taking ParsedData. An address travels through the record's uri,
 * display_name and params; buildNameAddr leaves these in place, while takeNameAddr empties them so
 * that the next address of a list starts fresh. A header that cannot be made is a null value,
 * which withTagParam and headerOrMarker turn into -1.
 */
#include "talvenet/grammar/rules_headers_support.h"

#include "talvenet/grammar/grammar_parser.h"
#include "talvenet/grammar/parsed_data.h"
#include "talvenet/name_addr_header.h"
#include "talvenet/uri.h"

#include <charconv>
#include <exception>

namespace talvenet::header_rules {

// Changes the bytes A to Z and nothing else, so the result does not depend on the locale and
// multi-byte UTF-8 text passes through intact.
std::string lowerAscii(std::string_view text)
{
    std::string out(text);
    for (char &c : out) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return out;
}

std::string upperAscii(std::string_view text)
{
    std::string out(text);
    for (char &c : out) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    }
    return out;
}

std::int64_t decimalValue(std::string_view digits)
{
    return GrammarParser::parseInt(digits);
}

namespace {

std::string realText(double value)
{
    char buffer[64];
    // This form of to_chars writes the shortest text that reads back as the same double, which
    // fits easily into 64 bytes, so the error code is not consulted.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    // A whole number such as 3 is written as "3" and becomes "3.0". Texts with a point or an
    // exponent stay as they are, and so do "inf" and "nan", which the letter n in the set catches.
    if (text.find_first_of(".eEni") == std::string::npos)
        text += ".0";
    return text;
}

} // namespace

std::optional<std::string> parameterText(const GrammarValue &value)
{
    // No value and an empty text are different results: null gives nullopt, an empty string stays
    // an empty string.
    if (value.isNull())
        return std::nullopt;
    if (value.isString())
        return value.str();
    if (value.isInt())
        return std::to_string(value.toInt());
    if (value.isDouble())
        return realText(value.toDouble());
    if (value.isBool())
        return value.toBool() ? "true" : "false";
    return value.flatText();
}

GrammarValue recordValue(const Match &m)
{
    return GrammarValue(m.parser().dataPtr());
}

namespace {

GrammarValue makeNameAddr(std::optional<URI> uri, std::optional<std::string> displayName,
                          const std::optional<GrammarMap> &recordParams)
{
    // The parameter conversion lies inside the try as well, so a standard exception from either
    // step ends as a null value and does not escape into the running parse.
    try {
        ParamMap params;
        if (recordParams) {
            for (const auto &[key, value] : *recordParams)
                params.set(key, parameterText(value));
        }
        return GrammarValue(std::make_shared<NameAddrHeader>(std::move(uri), std::move(displayName),
                                                             std::move(params)));
    } catch (const std::exception &) {
        return GrammarValue();
    }
}

} // namespace

GrammarValue buildNameAddr(const ParsedData &data)
{
    std::optional<URI> uri;
    if (data.uri)
        uri = *data.uri;
    return makeNameAddr(std::move(uri), data.display_name, data.params);
}

GrammarValue buildNameAddr(const Match &m)
{
    return buildNameAddr(m.data());
}

GrammarValue takeNameAddr(ParsedData &data)
{
    // Without a URI nothing is taken, and display_name and params stay in the record.
    if (!data.uri)
        return buildNameAddr(data);
    // A URI that someone else still holds is copied, not moved.
    std::optional<URI> uri;
    // A count of 1 means the record is the sole owner, so nobody can notice the moved-from URI.
    if (data.uri.use_count() == 1)
        uri = std::move(*data.uri);
    else
        uri = *data.uri;
    GrammarValue header = makeNameAddr(std::move(uri), std::move(data.display_name), data.params);
    // Cleared even if makeNameAddr returned null, because the URI may already have been moved out.
    data.uri.reset();
    data.display_name.reset();
    data.params.reset();
    return header;
}

GrammarValue withTagParam(GrammarValue header, const std::optional<std::string> &tag)
{
    // This test must come first, as the next step reaches through the header to set the tag.
    if (header.isNull())
        return GrammarValue(std::int64_t(-1));
    if (tag)
        header.nameAddrHeader()->setParam("tag", *tag);
    return header;
}

GrammarValue headerOrMarker(GrammarValue header)
{
    return header.isNull() ? GrammarValue(std::int64_t(-1)) : header;
}

GrammarValue headerEntriesValue(const ParsedData &data)
{
    GrammarList entries;
    entries.reserve(data.header_entries.size());
    // An entry whose header could not be made keeps its place, with its raw text and a null
    // "parsed"; no entries give an empty list, not null.
    for (const HeaderEntry &entry : data.header_entries) {
        GrammarMap map;
        map.set("raw", GrammarValue(entry.raw));
        map.set("parsed", entry.parsed);
        entries.push_back(GrammarValue(std::move(map)));
    }
    return GrammarValue(std::move(entries));
}

GrammarValue headerEntriesValue(const Match &m)
{
    return headerEntriesValue(m.data());
}

void appendHeaderEntry(ParsedData &data, std::string raw)
{
    // Taking the header also resets the record, so a display name or parameter of this address
    // does not leak into the next one.
    GrammarValue header = takeNameAddr(data);
    data.header_entries.push_back(HeaderEntry{std::move(raw), std::move(header)});
}

void appendHeaderEntry(const Match &m)
{
    appendHeaderEntry(m.data(), m.text());
}

} // namespace talvenet::header_rules
