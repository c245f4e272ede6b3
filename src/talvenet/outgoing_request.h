#pragma once

#include "talvenet/enums.h"
#include "talvenet/name_addr_header.h"
#include "talvenet/uri.h"

#include <QVariantMap>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvenet {

class UserAgentInterface;

// What a constructor may take instead of the defaults drawn from the configuration.
struct OutgoingRequestParams
{
    std::optional<std::vector<std::string>> route_set;
    std::optional<URI> to_uri;
    std::optional<std::string> to_tag;
    std::optional<std::string> to_display_name;
    std::optional<URI> from_uri;
    std::optional<std::string> from_tag;
    std::optional<std::string> from_display_name;
    std::optional<std::string> call_id;
    std::optional<std::int64_t> cseq;
};

// Something that can cancel the INVITE it is sending (the INVITE client transaction).
class InviteCanceller
{
public:
    virtual ~InviteCanceller() = default;
    virtual void cancel(const std::optional<std::string> &reason) = 0;
};

// A request this user agent sends; toString() is exactly what goes on the wire.
class OutgoingRequest
{
public:
    // Throws TypeError "OutgoingRequest: ctor parameters invalid!" without a Request-URI or UA.
    OutgoingRequest(SipMethod method, std::optional<URI> ruri, UserAgentInterface *ua,
                    const OutgoingRequestParams &params = {},
                    std::vector<std::string> extraHeaders = {},
                    std::optional<std::string> body = std::nullopt);
    virtual ~OutgoingRequest() = default;

    SipMethod method() const { return m_method; }
    const URI &ruri() const { return m_ruri; }
    UserAgentInterface *ua() const { return m_ua; }

    // Removes matching extra-header lines first; an existing key keeps its position.
    void setHeader(std::string_view name, std::vector<std::string> values);
    void setHeader(std::string_view name, std::string value);
    void setHeader(std::string_view name, std::int64_t value);
    std::optional<std::string> getHeader(std::string_view name) const;
    std::vector<std::string> getHeaders(std::string_view name) const;
    bool hasHeader(std::string_view name) const;
    const OrderedMap<std::vector<std::string>> &headers() const { return m_headers; }

    const std::vector<std::string> &extraHeaders() const { return m_extraHeaders; }
    const std::optional<std::string> &body() const { return m_body; }
    void setBody(std::optional<std::string> body) { m_body = std::move(body); }

    const NameAddrHeader &to() const { return *m_to; }
    const NameAddrHeader &from() const { return *m_from; }
    const std::string &call_id() const { return m_callId; }
    std::int64_t cseq() const { return m_cseq; }
    void setCseq(std::int64_t cseq) { m_cseq = cseq; }

    const QVariantMap &parseSDP();

    virtual std::shared_ptr<OutgoingRequest> clone() const;
    std::string toString() const;

protected:
    void copyInto(OutgoingRequest &copy) const;

private:
    std::vector<std::string> supportedOptionTags() const;

    SipMethod m_method;
    URI m_ruri;
    UserAgentInterface *m_ua;
    OrderedMap<std::vector<std::string>> m_headers;
    std::vector<std::string> m_extraHeaders;
    std::optional<std::string> m_body;
    std::optional<NameAddrHeader> m_to;
    std::optional<NameAddrHeader> m_from;
    std::string m_callId;
    std::int64_t m_cseq = 0;
    std::optional<QVariantMap> m_sdp;
};

// The first INVITE of an outgoing call; it can be cancelled through its transaction.
class InitialOutgoingInviteRequest : public OutgoingRequest
{
public:
    InitialOutgoingInviteRequest(std::optional<URI> ruri, UserAgentInterface *ua,
                                 const OutgoingRequestParams &params = {},
                                 std::vector<std::string> extraHeaders = {});

    // Set by the INVITE client transaction that sends this request.
    std::weak_ptr<InviteCanceller> transaction;

    // Does nothing without a live transaction.
    void cancel(const std::optional<std::string> &reason = std::nullopt);

    std::shared_ptr<OutgoingRequest> clone() const override;
};

} // namespace talvenet
