/*
 * Answers a SIP Digest challenge with MD5. The challenge is copied from parsed header data,
 * authenticate() checks it and computes the response hash, and toString() then writes the stored
 * values as the header text. Call toString() only after authenticate() has returned true: a
 * refused challenge has already replaced the realm and nonce but left the earlier response in
 * place. The same object can answer several challenges, and its nonce count continues from one to
 * the next.
 */
#include "talvenet/digest_authentication.h"

#include "talvenet/grammar/parsed_data.h"
#include "talvenet/logger.h"
#include "talvenet/uri.h"
#include "talvenet/utils.h"

#include <algorithm>
#include <cstdio>

namespace talvenet {

namespace {

bool contains(const std::vector<std::string> &values, const char *wanted)
{
    return std::find(values.begin(), values.end(), wanted) != values.end();
}

// A value received from the server goes back inside quotes; escape what would end them.
std::string quoted(const std::string &value)
{
    std::string out = "\"";
    for (char c : value) {
        // A backslash goes before each of these two characters, so a"b is written as "a\"b".
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// A line break (a folded quoted string) or another control character in a value that goes back
// in the Authorization header would end that header or corrupt the resent request.
bool holdsControlCharacter(const std::optional<std::string> &value)
{
    return value && std::any_of(value->begin(), value->end(), [](char c) {
               // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would otherwise
               // be negative and count as a control character. Tab is allowed.
               return (static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f;
           });
}

} // namespace

Challenge challengeFrom(const ParsedData &parsed)
{
    Challenge challenge;
    challenge.algorithm = parsed.algorithm;
    challenge.realm = parsed.realm;
    challenge.nonce = parsed.nonce;
    challenge.opaque = parsed.opaque;
    challenge.stale = parsed.stale;
    // An empty list stays unset, which leads authenticate() to the older form without qop.
    if (!parsed.qop.empty())
        challenge.qop = parsed.qop;
    return challenge;
}

DigestAuthentication::DigestAuthentication(Credentials credentials)
    : m_credentials(std::move(credentials))
{}

bool DigestAuthentication::authenticate(SipMethod method, const Challenge &challenge,
                                        const URI *ruri, const std::string &body)
{
    m_algorithm = challenge.algorithm;
    m_realm = challenge.realm;
    m_nonce = challenge.nonce;
    m_opaque = challenge.opaque;
    m_stale = challenge.stale;

    // A challenge that names no algorithm means MD5. The comparison is exact, so "md5" is refused.
    if (!m_algorithm) {
        m_algorithm = "MD5";
    } else if (*m_algorithm != "MD5") {
        logger().error("authenticate() | challenge with Digest algorithm different than \"MD5\", "
                       "authentication aborted");
        return false;
    }
    if (!m_nonce) {
        logger().error("authenticate() | challenge without Digest nonce, authentication aborted");
        return false;
    }
    if (!m_realm) {
        logger().error("authenticate() | challenge without Digest realm, authentication aborted");
        return false;
    }
    if (holdsControlCharacter(m_realm) || holdsControlCharacter(m_nonce) ||
        holdsControlCharacter(m_opaque)) {
        logger().error("authenticate() | challenge with a control character in a Digest value, "
                       "authentication aborted");
        return false;
    }
    // A plain password works for whatever realm the server names and takes precedence over a
    // stored hash. The hash already has its realm mixed in, so it fits only a challenge for that
    // same realm; a missing stored realm counts as a mismatch.
    if (!m_credentials.password) {
        if (!m_credentials.ha1) {
            logger().error("authenticate() | no plain SIP password nor ha1 provided, "
                           "authentication aborted");
            return false;
        }
        if (m_credentials.realm != m_realm) {
            logger().error("authenticate() | no plain SIP password, and stored \"realm\" does not "
                           "match the given \"realm\", cannot authenticate [stored:\"" +
                           m_credentials.realm.value_or("null") + "\", given:\"" + *m_realm +
                           "\"]");
            return false;
        }
    }

    // Cleared first, or the choice from an earlier challenge would survive one that offers no qop.
    m_qop.reset();
    if (challenge.qop && !challenge.qop->empty()) {
        // When the server offers both, auth-int wins, as it also covers the body.
        if (contains(*challenge.qop, "auth-int")) {
            m_qop = "auth-int";
        } else if (contains(*challenge.qop, "auth")) {
            m_qop = "auth";
        } else {
            logger().error("authenticate() | challenge without Digest qop different than "
                           "\"auth\" or \"auth-int\", authentication aborted");
            return false;
        }
    }

    m_method = method;
    m_uri = ruri ? ruri->toString() : std::string();
    m_cnonce = createRandomToken(12);
    // The count must fit eight hex digits. At 4294967296, which is 2^32 and would need nine, it
    // starts again at 1. A count of 10 is written as 0000000a, and the buffer's ninth byte holds
    // the terminator.
    m_nc += 1;
    if (m_nc == 4294967296LL)
        m_nc = 1;
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08llx", static_cast<unsigned long long>(m_nc));
    m_ncHex = hex;

    // HA1 is the MD5 of username:realm:password; a stored one is used as it is.
    if (m_credentials.password)
        m_ha1 = calculateMD5(m_credentials.username.value_or("") + ":" + *m_realm + ":" +
                             *m_credentials.password);
    else
        m_ha1 = *m_credentials.ha1;

    const std::string methodName(SipMethodHelper::getName(method));
    std::string a2;
    if (m_qop == "auth") {
        a2 = methodName + ":" + m_uri;
        logger().debug("authenticate() | using qop=auth [a2:" + a2 + "]");
        m_response = calculateMD5(m_ha1 + ":" + *m_nonce + ":" + m_ncHex + ":" + m_cnonce +
                                  ":auth:" + calculateMD5(a2));
    } else if (m_qop == "auth-int") {
        // The body's own hash joins the method and URI, so this response holds only for exactly
        // this body.
        a2 = methodName + ":" + m_uri + ":" + calculateMD5(body);
        logger().debug("authenticate() | using qop=auth-int [a2:" + a2 + "]");
        m_response = calculateMD5(m_ha1 + ":" + *m_nonce + ":" + m_ncHex + ":" + m_cnonce +
                                  ":auth-int:" + calculateMD5(a2));
    } else {
        // Without qop the hash leaves out the count and client nonce, and toString() omits them as
        // well.
        a2 = methodName + ":" + m_uri;
        logger().debug("authenticate() | using qop=null [a2:" + a2 + "]");
        m_response = calculateMD5(m_ha1 + ":" + *m_nonce + ":" + calculateMD5(a2));
    }
    logger().debug("authenticate() | response generated");
    return true;
}

std::string DigestAuthentication::toString() const
{
    std::vector<std::string> parts;
    parts.push_back("algorithm=" + m_algorithm.value_or("MD5"));
    parts.push_back("username=\"" + m_credentials.username.value_or("") + "\"");
    parts.push_back("realm=" + quoted(m_realm.value_or("")));
    parts.push_back("nonce=" + quoted(m_nonce.value_or("")));
    // This must be the same URI text that went into the hash, or the server computes a different
    // response.
    parts.push_back("uri=\"" + m_uri + "\"");
    parts.push_back("response=\"" + m_response + "\"");
    if (m_opaque)
        parts.push_back("opaque=" + quoted(*m_opaque));
    // The server needs these three values to repeat the calculation. The qop and nc values are
    // written without quotes, the cnonce with them.
    if (m_qop) {
        parts.push_back("qop=" + *m_qop);
        parts.push_back("cnonce=\"" + m_cnonce + "\"");
        parts.push_back("nc=" + m_ncHex);
    }
    if (m_stale)
        parts.push_back(std::string("stale=") + (*m_stale ? "true" : "false"));
    std::string out = "Digest ";
    for (std::size_t i = 0; i < parts.size(); ++i)
        out += (i ? ", " : "") + parts[i];
    return out;
}

} // namespace talvenet
