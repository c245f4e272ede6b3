#include "talvenet/grammar/rules_headers_support.h"

#include "talvenet/grammar/grammar_parser.h"
#include "talvenet/grammar/parsed_data.h"
#include "talvenet/name_addr_header.h"
#include "talvenet/uri.h"

#include <charconv>
#include <exception>

namespace talvenet::header_rules {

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
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    if (text.find_first_of(".eEni") == std::string::npos)
        text += ".0";
    return text;
}

} // namespace

std::optional<std::string> parameterText(const GValue &value)
{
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

GValue recordValue(const Match &m)
{
    return GValue(m.parser().dataPtr());
}

namespace {

GValue makeNameAddr(std::optional<URI> uri, std::optional<std::string> displayName,
                    const std::optional<GMap> &recordParams)
{
    try {
        ParamMap params;
        if (recordParams) {
            for (const auto &[key, value] : *recordParams)
                params.set(key, parameterText(value));
        }
        return GValue(std::make_shared<NameAddrHeader>(std::move(uri), std::move(displayName),
                                                       std::move(params)));
    } catch (const std::exception &) {
        return GValue();
    }
}

} // namespace

GValue buildNameAddr(const ParsedData &data)
{
    std::optional<URI> uri;
    if (data.uri)
        uri = *data.uri;
    return makeNameAddr(std::move(uri), data.display_name, data.params);
}

GValue buildNameAddr(const Match &m)
{
    return buildNameAddr(m.data());
}

GValue takeNameAddr(ParsedData &data)
{
    if (!data.uri)
        return buildNameAddr(data);
    // A URI that someone else still holds is copied, not moved.
    std::optional<URI> uri;
    if (data.uri.use_count() == 1)
        uri = std::move(*data.uri);
    else
        uri = *data.uri;
    GValue header = makeNameAddr(std::move(uri), std::move(data.display_name), data.params);
    data.uri.reset();
    data.display_name.reset();
    data.params.reset();
    return header;
}

GValue withTagParam(GValue header, const std::optional<std::string> &tag)
{
    if (header.isNull())
        return GValue(std::int64_t(-1));
    if (tag)
        header.nameAddrHeader()->setParam("tag", *tag);
    return header;
}

GValue headerOrMarker(GValue header)
{
    return header.isNull() ? GValue(std::int64_t(-1)) : header;
}

GValue headerEntriesValue(const ParsedData &data)
{
    GList entries;
    entries.reserve(data.header_entries.size());
    for (const HeaderEntry &entry : data.header_entries) {
        GMap map;
        map.set("raw", GValue(entry.raw));
        map.set("parsed", entry.parsed);
        entries.push_back(GValue(std::move(map)));
    }
    return GValue(std::move(entries));
}

GValue headerEntriesValue(const Match &m)
{
    return headerEntriesValue(m.data());
}

void appendHeaderEntry(ParsedData &data, std::string raw)
{
    GValue header = takeNameAddr(data);
    data.header_entries.push_back(HeaderEntry{std::move(raw), std::move(header)});
}

void appendHeaderEntry(const Match &m)
{
    appendHeaderEntry(m.data(), m.text());
}

} // namespace talvenet::header_rules
