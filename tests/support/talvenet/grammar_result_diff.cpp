/*
 * Walks two parsed grammar values in parallel and returns a text for the first difference, or an
 * empty string when they match. valueDifference handles one value and recurses into lists and
 * maps; for a record it calls recordDifference, which compares field by field and calls
 * valueDifference again for nested content. The where argument grows along the way, so the text
 * shows the path to the mismatch. The describe overloads only supply wording for that text and
 * decide nothing.
 */
#include "support/talvenet/grammar_result_diff.h"

#include "talvenet/grammar/parsed_data.h"
#include "talvenet/grammar/value.h"
#include "talvenet/name_addr_header.h"
#include "talvenet/uri.h"

#include <cmath>
#include <optional>

namespace talvenet::testing {

namespace {

std::string describe(const URI &uri)
{
    std::string text = uri.toString();
    for (const auto &[key, value] : uri.params())
        text += " [" + key + "=" + value.value_or("<none>") + "]";
    return text;
}

std::string describe(const NameAddrHeader &header)
{
    std::string text = header.toString() + " uri " + describe(header.uri());
    text += " name " + header.display_name().value_or("<none>");
    for (const auto &[key, value] : header.params())
        text += " [" + key + "=" + value.value_or("<none>") + "]";
    return text;
}

// Declared ahead because records and values contain each other, so the two functions call each
// other.
std::string recordDifference(const ParsedData &a, const ParsedData &b);

// For example, a mismatch under key tag in the third element of a top-level list is reported at
// value[2].tag.
std::string valueDifference(const GrammarValue &a, const GrammarValue &b, const std::string &where)
{
    // Must come first: the branches below test only the kind of a and then read b through the same
    // accessor.
    if (a.variant().index() != b.variant().index())
        return where + ": kinds differ (" + a.debugString() + " / " + b.debugString() + ")";
    if (a.isList()) {
        const GrammarList &x = a.list();
        const GrammarList &y = b.list();
        // Equal sizes are what keeps y[i] in range below.
        if (x.size() != y.size())
            return where + ": list sizes differ";
        for (std::size_t i = 0; i < x.size(); ++i)
            if (std::string d = valueDifference(x[i], y[i], where + "[" + std::to_string(i) + "]");
                !d.empty())
                return d;
        return {};
    }
    if (a.isMap()) {
        const auto &x = a.map().entries();
        const auto &y = b.map().entries();
        if (x.size() != y.size())
            return where + ": map sizes differ";
        // Entries are paired by position, not looked up by key, so the same keys in a different
        // order count as a difference.
        for (std::size_t i = 0; i < x.size(); ++i) {
            if (x[i].first != y[i].first)
                return where + ": keys differ (" + x[i].first + " / " + y[i].first + ")";
            if (std::string d = valueDifference(x[i].second, y[i].second, where + "." + x[i].first);
                !d.empty())
                return d;
        }
        return {};
    }
    if (a.isUri()) {
        // With at least one pointer null, the pointers are equal only if both are null, which
        // counts as agreement. Past this check both can be dereferenced.
        if (!a.uri() || !b.uri())
            return a.uri() == b.uri() ? std::string() : where + ": one URI is empty";
        // Comparing the pointed-to objects, not the pointers, lets two separately parsed but equal
        // URIs agree.
        return *a.uri() == *b.uri() ? std::string()
                                    : where + ": URIs differ (" + describe(*a.uri()) + " / " +
                                          describe(*b.uri()) + ")";
    }
    if (a.isNameAddrHeader()) {
        if (!a.nameAddrHeader() || !b.nameAddrHeader())
            return a.nameAddrHeader() == b.nameAddrHeader() ? std::string()
                                                            : where + ": one header is empty";
        return *a.nameAddrHeader() == *b.nameAddrHeader()
                   ? std::string()
                   : where + ": headers differ (" + describe(*a.nameAddrHeader()) + " / " +
                         describe(*b.nameAddrHeader()) + ")";
    }
    if (a.isParsedData()) {
        if (!a.parsedData() || !b.parsedData())
            return a.parsedData() == b.parsedData() ? std::string()
                                                    : where + ": one record is empty";
        // The record's own text follows the path, as in "value: host: values differ".
        const std::string d = recordDifference(*a.parsedData(), *b.parsedData());
        return d.empty() ? d : where + ": " + d;
    }
    if (a.isDouble()) {
        const double x = a.toDouble(), y = b.toDouble();
        // NaN is unequal even to itself, so two NaNs are accepted explicitly; otherwise identical
        // results would be reported as different.
        return x == y || (std::isnan(x) && std::isnan(y)) ? std::string()
                                                          : where + ": numbers differ";
    }
    // The remaining kinds rely on the value's own comparison.
    return a == b ? std::string()
                  : where + ": values differ (" + a.debugString() + " / " + b.debugString() + ")";
}

// Compares one optional field of a record; name becomes the start of the message.
template<typename T>
std::string fieldDifference(const char *name, const std::optional<T> &a, const std::optional<T> &b)
{
    // Once presence agrees, an empty a means that b is empty too, so both can be dereferenced
    // after the next check.
    if (a.has_value() != b.has_value())
        return std::string(name) + ": set on one side only";
    if (!a)
        return {};
    // A map is wrapped into a value to go through the recursive comparison, which reaches records
    // and URIs inside it by content. The choice is made at compile time for each field type.
    if constexpr (std::is_same_v<T, GrammarMap>)
        return valueDifference(GrammarValue(*a), GrammarValue(*b), name);
    else
        return *a == *b ? std::string() : std::string(name) + ": values differ";
}

// Covers just the fields named here, so a field added to ParsedData goes unnoticed until it gets a
// line of its own.
std::string recordDifference(const ParsedData &a, const ParsedData &b)
{
    std::string d;
    // Keeps the first difference. Arguments are evaluated before the call, so later fields are
    // still compared but their texts are dropped: if port and tag both differ, only port is
    // reported.
    auto check = [&d](std::string found) {
        if (d.empty())
            d = std::move(found);
    };
    check(fieldDifference("host", a.host, b.host));
    check(fieldDifference("port", a.port, b.port));
    check(fieldDifference("host_type", a.host_type, b.host_type));
    check(fieldDifference("cseq", a.cseq, b.cseq));
    check(fieldDifference("method_text", a.method_text, b.method_text));
    check(fieldDifference("reason_phrase", a.reason_phrase, b.reason_phrase));
    // Fields passed as values instead of optionals are wrapped, which leaves the empty cases to
    // valueDifference.
    check(valueDifference(GrammarValue(a.uri), GrammarValue(b.uri), "uri"));
    check(valueDifference(GrammarValue(a.uri_headers), GrammarValue(b.uri_headers), "uri_headers"));
    check(fieldDifference("uri_params", a.uri_params, b.uri_params));
    check(fieldDifference("scheme", a.scheme, b.scheme));
    check(fieldDifference("user", a.user, b.user));
    check(fieldDifference("status_code", a.status_code, b.status_code));
    check(fieldDifference("stale", a.stale, b.stale));
    check(fieldDifference("algorithm", a.algorithm, b.algorithm));
    check(fieldDifference("params", a.params, b.params));
    // The size check guards the indexing of b in the loop.
    if (a.header_entries.size() != b.header_entries.size()) {
        check("header_entries: sizes differ");
    } else {
        for (std::size_t i = 0; i < a.header_entries.size(); ++i) {
            // The raw text is checked before the parsed value, so an entry differing in both is
            // reported by its raw text. The messages carry no entry index.
            if (a.header_entries[i].raw != b.header_entries[i].raw)
                check("header_entries: raw texts differ");
            check(valueDifference(a.header_entries[i].parsed, b.header_entries[i].parsed,
                                  "header_entries.parsed"));
        }
    }
    check(fieldDifference("call_id", a.call_id, b.call_id));
    check(fieldDifference("display_name", a.display_name, b.display_name));
    check(fieldDifference("nonce", a.nonce, b.nonce));
    check(fieldDifference("from_tag", a.from_tag, b.from_tag));
    check(fieldDifference("opaque", a.opaque, b.opaque));
    check(fieldDifference("password", a.password, b.password));
    if (a.qop != b.qop)
        check("qop: values differ");
    check(fieldDifference("protocol", a.protocol, b.protocol));
    check(fieldDifference("realm", a.realm, b.realm));
    check(valueDifference(GrammarValue(a.auth_params), GrammarValue(b.auth_params), "auth_params"));
    check(fieldDifference("expires", a.expires, b.expires));
    check(fieldDifference("refresher", a.refresher, b.refresher));
    check(fieldDifference("branch", a.branch, b.branch));
    check(fieldDifference("tag", a.tag, b.tag));
    check(fieldDifference("to_tag", a.to_tag, b.to_tag));
    check(fieldDifference("event", a.event, b.event));
    check(fieldDifference("uuid", a.uuid, b.uuid));
    return d;
}

} // namespace

// Names the root "value", the first part of the path in messages about nested content.
std::string grammarResultDifference(const GrammarValue &a, const GrammarValue &b)
{
    return valueDifference(a, b, "value");
}

} // namespace talvenet::testing
