#pragma once

#include "talvenet/enums.h"
#include "talvenet/grammar/parsed_data.h"
#include "talvenet/grammar/value.h"
#include "talvenet/header_entries.h"
#include "talvenet/name_addr_header.h"
#include "talvenet/ordered_map.h"

#include <QVariantMap>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvenet {

class SocketTransport;
class TransactionBase;
class UserAgentInterface;

// A received SIP message (or the carrier of a finished response text). Header values are kept
// as received under their canonical names and parsed by the grammar on first demand.
class IncomingMessage
{
public:
    IncomingMessage() = default;
    virtual ~IncomingMessage() = default;

    std::string data; // the whole text; toString() returns it
    OrderedMap<HeaderEntries> headers;
    std::optional<SipMethod> method;
    std::optional<std::string> via_branch;
    std::optional<std::string> call_id;
    std::optional<std::int64_t> cseq;
    std::shared_ptr<NameAddrHeader> from;
    std::optional<std::string> from_tag;
    std::shared_ptr<NameAddrHeader> to;
    std::optional<std::string> to_tag;
    std::optional<std::string> body = std::string();
    std::optional<std::int64_t> status_code;
    std::optional<std::string> reason_phrase;
    std::optional<std::int64_t> session_expires;
    std::optional<std::string> session_expires_refresher;
    GrammarValue event;    // the parsed Event header, none when absent
    GrammarValue refer_to; // the parsed Refer-To header, none when absent
    // Set only when a Replaces header is present.
    std::optional<GrammarValue> replaces;

    void addHeader(std::string_view name, std::string value);
    void setHeader(std::string_view name, std::string value);
    // As addHeader and setHeader for a name already in canonical form; the stored entry.
    HeaderEntry &addCanonicalHeader(std::string_view canonical, std::string value);
    HeaderEntry &setCanonicalHeader(std::string_view canonical, std::string value);
    std::optional<std::string> getHeader(std::string_view name) const;
    std::vector<std::string> getHeaders(std::string_view name) const;
    bool hasHeader(std::string_view name) const;

    // The parsed value of the first entry, parsed with the start rule named after the header
    // ("Call-ID" -> "Call_ID") and cached; none when absent or unparsable (an unparsable entry is
    // removed). A header without a start rule of its name throws std::invalid_argument.
    GrammarValue parseHeader(std::string_view name);
    GrammarValue s(std::string_view name) { return parseHeader(name); }

    // The body read by the SDP reader, once per message.
    const QVariantMap &parseSDP();

    const std::string &toString() const { return data; }

private:
    std::optional<QVariantMap> m_sdp;
};

class IncomingRequest : public IncomingMessage
{
public:
    explicit IncomingRequest(UserAgentInterface *ua)
        : ua(ua)
    {}

    UserAgentInterface *ua;
    // None when the Request-URI is not a SIP or SIPS URI; never dereference without checking.
    std::shared_ptr<URI> ruri;
    SocketTransport *transport = nullptr;
    std::weak_ptr<TransactionBase> server_transaction;
};

class IncomingResponse : public IncomingMessage
{};

} // namespace talvenet
