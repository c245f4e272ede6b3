#pragma once

#include "talvenet/enums.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace talvenet {

class URI;
struct ParsedData;

struct Credentials
{
    std::optional<std::string> username;
    std::optional<std::string> password;
    std::optional<std::string> realm;
    std::optional<std::string> ha1;
};

// A parsed WWW-Authenticate or Proxy-Authenticate value.
struct Challenge
{
    std::optional<std::string> algorithm;
    std::optional<std::string> realm;
    std::optional<std::string> nonce;
    std::optional<std::string> opaque;
    std::optional<bool> stale;
    std::optional<std::vector<std::string>> qop; // lower-case values
};

// What the grammar read from a challenge header, as the digest answer takes it.
Challenge challengeFrom(const ParsedData &parsed);

// RFC 2617 digest with MD5 for one request sender; the nonce count runs across its challenges.
class DigestAuthentication
{
public:
    explicit DigestAuthentication(Credentials credentials);

    // False (with the reason logged) when the challenge cannot be answered.
    bool authenticate(SipMethod method, const Challenge &challenge, const URI *ruri,
                      const std::string &body);
    // The Authorization / Proxy-Authorization value; only meaningful after authenticate().
    std::string toString() const;

    const Credentials &credentials() const { return m_credentials; }
    const std::optional<std::string> &realm() const { return m_realm; }
    const std::string &ha1() const { return m_ha1; }
    std::int64_t nc() const { return m_nc; }
    const std::string &ncHex() const { return m_ncHex; }
    const std::string &cnonce() const { return m_cnonce; }
    const std::optional<std::string> &qop() const { return m_qop; }
    const std::string &response() const { return m_response; }

private:
    Credentials m_credentials;
    std::optional<std::string> m_algorithm;
    std::optional<std::string> m_realm;
    std::optional<std::string> m_nonce;
    std::optional<std::string> m_opaque;
    std::optional<bool> m_stale;
    std::optional<std::string> m_qop;
    SipMethod m_method = SipMethod::REGISTER;
    std::string m_uri;
    std::string m_cnonce;
    std::int64_t m_nc = 0; // 64-bit: it wraps at 2^32 by rule, not by overflow
    std::string m_ncHex = "00000000";
    std::string m_ha1;
    std::string m_response;
};

} // namespace talvenet
