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

GValue buildNameAddr(const Match &m)
{
    ParsedData &data = m.data();
    try {
        ParamMap params;
        if (data.params) {
            for (const auto &[key, value] : *data.params)
                params.set(key, parameterText(value));
        }
        std::optional<URI> uri;
        if (data.uri)
            uri = *data.uri;
        return GValue(std::make_shared<NameAddrHeader>(std::move(uri), data.display_name, params));
    } catch (const std::exception &) {
        return GValue();
    }
}

GValue headerEntriesValue(const Match &m)
{
    GList entries;
    for (const HeaderEntry &entry : m.data().header_entries) {
        GMap map;
        map.set("raw", GValue(entry.raw));
        map.set("parsed", entry.parsed);
        entries.push_back(GValue(std::move(map)));
    }
    return GValue(std::move(entries));
}

void appendHeaderEntry(const Match &m)
{
    ParsedData &data = m.data();
    GValue header = buildNameAddr(m);
    if (!header.isNull()) {
        data.uri.reset();
        data.display_name.reset();
        data.params.reset();
    }
    data.header_entries.push_back(HeaderEntry{m.text(), std::move(header)});
}

} // namespace talvenet::header_rules
