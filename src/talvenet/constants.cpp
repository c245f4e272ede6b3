/*
 * Holds two fixed lookup tables for SIP status codes: one gives the reason phrase of a code, the
 * other groups failure codes under a cause word. Both are built on first use and handed out by
 * reference, so callers share one copy that lives until the program ends. The phrase lookup is a
 * binary search and therefore depends on the order in which the first table is written.
 */
#include "talvenet/constants.h"

#include <algorithm>

namespace talvenet {

const std::vector<std::pair<int, std::string_view>> &reasonPhrases()
{
    // Keep the codes ascending and unique: reasonPhrase() searches by halving, and an entry out of
    // order could hide itself or its neighbours. The phrases are views of string literals, so they
    // stay valid without an owner.
    static const std::vector<std::pair<int, std::string_view>> table = {
        {100, "Trying"},
        {180, "Ringing"},
        {181, "Call Is Being Forwarded"},
        {182, "Queued"},
        {183, "Session Progress"},
        {199, "Early Dialog Terminated"},
        {200, "OK"},
        {202, "Accepted"},
        {204, "No Notification"},
        {300, "Multiple Choices"},
        {301, "Moved Permanently"},
        {302, "Moved Temporarily"},
        {305, "Use Proxy"},
        {380, "Alternative Service"},
        {400, "Bad Request"},
        {401, "Unauthorized"},
        {402, "Payment Required"},
        {403, "Forbidden"},
        {404, "Not Found"},
        {405, "Method Not Allowed"},
        {406, "Not Acceptable"},
        {407, "Proxy Authentication Required"},
        {408, "Request Timeout"},
        {410, "Gone"},
        {412, "Conditional Request Failed"},
        {413, "Request Entity Too Large"},
        {414, "Request-URI Too Long"},
        {415, "Unsupported Media Type"},
        {416, "Unsupported URI Scheme"},
        {417, "Unknown Resource-Priority"},
        {420, "Bad Extension"},
        {421, "Extension Required"},
        {422, "Session Interval Too Small"},
        {423, "Interval Too Brief"},
        {424, "Bad Location Information"},
        {428, "Use Identity Header"},
        {429, "Provide Referrer Identity"},
        {430, "Flow Failed"},
        {433, "Anonymity Disallowed"},
        {436, "Bad Identity-Info"},
        {437, "Unsupported Certificate"},
        {438, "Invalid Identity Header"},
        {439, "First Hop Lacks Outbound Support"},
        {440, "Max-Breadth Exceeded"},
        {469, "Bad Info Package"},
        {470, "Consent Needed"},
        {478, "Unresolvable Destination"},
        {480, "Temporarily Unavailable"},
        {481, "Call/Transaction Does Not Exist"},
        {482, "Loop Detected"},
        {483, "Too Many Hops"},
        {484, "Address Incomplete"},
        {485, "Ambiguous"},
        {486, "Busy Here"},
        {487, "Request Terminated"},
        {488, "Not Acceptable Here"},
        {489, "Bad Event"},
        {491, "Request Pending"},
        {493, "Undecipherable"},
        {494, "Security Agreement Required"},
        {500, "Talvenet Internal Error"},
        {501, "Not Implemented"},
        {502, "Bad Gateway"},
        {503, "Service Unavailable"},
        {504, "Server Time-out"},
        {505, "Version Not Supported"},
        {513, "Message Too Large"},
        {580, "Precondition Failure"},
        {600, "Busy Everywhere"},
        {603, "Decline"},
        {604, "Does Not Exist Anywhere"},
        {606, "Not Acceptable"},
    };
    return table;
}

std::optional<std::string_view> reasonPhrase(int statusCode)
{
    const auto &table = reasonPhrases();
    // Finds the first entry whose code is not below the wanted one, which need not be an exact
    // hit. For 203 it stops at 204, and for 700 it reaches the end, so both give nothing; for 486
    // it lands on "Busy Here".
    auto it = std::lower_bound(table.begin(), table.end(), statusCode,
                               [](const auto &entry, int code) { return entry.first < code; });
    if (it == table.end() || it->first != statusCode)
        return std::nullopt;
    return it->second;
}

const std::vector<SipErrorCause> &sipErrorCauses()
{
    // No code stands under two causes, so a search gives the same cause whichever row it tries
    // first: 486 and 600 both give "Busy". A code such as 500 has no row, and callers must cope
    // with finding none.
    static const std::vector<SipErrorCause> table = {
        {"Redirected", {300, 301, 302, 305, 380}},
        {"Busy", {486, 600}},
        {"Rejected", {403, 603}},
        {"Not Found", {404, 604}},
        {"Unavailable", {480, 410, 408, 430}},
        {"Address Incomplete", {484, 424}},
        {"Incompatible SDP", {488, 606}},
        {"Authentication Error", {401, 407}},
    };
    return table;
}

} // namespace talvenet
