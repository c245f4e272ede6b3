/*
 * Stores a received message's headers as raw text and parses them only on demand. Lookups by name
 * go through headerize(), so they meet the same canonical key that addHeader() and setHeader()
 * stored under. parseHeader() and parseSDP() fill caches inside the message, which is why neither
 * is const.
 */
#include "talvenet/incoming_message.h"

#include "talvenet/exceptions.h"
#include "talvenet/grammar/grammar.h"
#include "talvenet/logger.h"
#include "talvenet/sdp_reader.h"
#include "talvenet/utils.h"

#include <algorithm>

namespace talvenet {

void IncomingMessage::addHeader(std::string_view name, std::string value)
{
    addCanonicalHeader(headerize(name), std::move(value));
}

void IncomingMessage::setHeader(std::string_view name, std::string value)
{
    setCanonicalHeader(headerize(name), std::move(value));
}

HeaderEntry &IncomingMessage::addCanonicalHeader(std::string_view canonical, std::string value)
{
    return headers[canonical].emplace_back(HeaderEntry{std::move(value), GrammarValue()});
}

HeaderEntry &IncomingMessage::setCanonicalHeader(std::string_view canonical, std::string value)
{
    // Clearing the list instead of removing the key keeps the header's position in the map.
    HeaderEntries &entries = headers[canonical];
    entries.clear();
    return entries.emplace_back(HeaderEntry{std::move(value), GrammarValue()});
}

std::optional<std::string> IncomingMessage::getHeader(std::string_view name) const
{
    const auto *entries = headers.find(headerize(name));
    // A key can outlive its entries, because parseHeader() erases unparsable ones and may leave an
    // empty list.
    if (!entries || entries->empty())
        return std::nullopt;
    return entries->front().raw;
}

std::vector<std::string> IncomingMessage::getHeaders(std::string_view name) const
{
    std::vector<std::string> out;
    if (const auto *entries = headers.find(headerize(name)))
        for (const auto &entry : *entries)
            out.push_back(entry.raw);
    return out;
}

bool IncomingMessage::hasHeader(std::string_view name) const
{
    return headers.contains(headerize(name));
}

GrammarValue IncomingMessage::parseHeader(std::string_view name)
{
    const std::string canonical = headerize(name);
    auto *entries = headers.find(canonical);
    if (!entries) {
        logger().debug("header \"" + canonical + "\" not present");
        return {};
    }
    if (entries->empty()) {
        logger().debug("not so many \"" + canonical + "\" headers present");
        return {};
    }
    HeaderEntry &entry = entries->front();
    // A null value means not parsed yet, so a successful parse runs the grammar once per entry.
    if (!entry.parsed.isNull())
        return entry.parsed;

    std::string rule = canonical;
    std::replace(rule.begin(), rule.end(), '-', '_');
    GrammarValue parsed;
    bool failed = false;
    try {
        parsed = Grammar::parse(entry.raw, rule);
        // The grammar reports failure in two ways, an integer -1 or a FormatException; both lead
        // to the same removal below.
        failed = parsed.isInt() && parsed.toInt() == -1;
    } catch (const FormatException &) {
        failed = true;
    }
    if (failed) {
        // The text is copied first because the erase destroys the entry it belongs to. After the
        // erase a second entry, if there is one, becomes the front and is what the next call
        // parses.
        const std::string raw = entry.raw;
        entries->erase(entries->begin());
        if (logger().isEnabled(LogLevel::debug))
            logger().debug("error parsing \"" + canonical + "\" header field with value \"" + raw +
                           "\"");
        return {};
    }
    entry.parsed = parsed;
    return parsed;
}

const QVariantMap &IncomingMessage::parseSDP()
{
    // Later changes to the body are not seen once this cache is filled; a missing body is read as
    // empty text.
    if (!m_sdp)
        m_sdp = readSdp(body.value_or(std::string()));
    return *m_sdp;
}

} // namespace talvenet
