/*
 * Checks SIP digest authentication by working out the expected hashes with Qt's MD5 and comparing
 * them with the authenticator's. A test builds credentials and a challenge, calls authenticate()
 * with method, challenge, URI and body, and only then reads ha1(), response() or toString(), which
 * reflect that call. The client nonce is random, so expected texts are put together from
 * auth.cnonce() instead of being fixed. A refused challenge shows as a false return and one logged
 * error.
 */
#include "talvenet/digest_authentication.h"
#include "talvenet/uri.h"

#include "support/talvenet/log_capture.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <regex>

using namespace talvenet;
using talvenet::testing::LogCapture;

namespace {

// Gives lower-case hex, the form in which one digest hash is nested in the next.
std::string md5(const std::string &text)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Md5)
        .toHex()
        .toStdString();
}

// An absent qop is not the same as a list without a usable entry: the first selects the shorter
// hash, the second is refused. Calling this with {} means absent.
Challenge challenge(std::optional<std::vector<std::string>> qop)
{
    Challenge c;
    c.realm = "pbx.example";
    c.nonce = "abc123";
    c.qop = std::move(qop);
    return c;
}

// Having no user, it prints as sip:pbx.example, the exact text that enters the hash.
const URI kRuri("sip", std::nullopt, "pbx.example");

} // namespace

TEST(DigestAuthentication, QopAuthResponseAndHeaderOrder)
{
    // The four credentials are user, password, stored realm and stored ha1. With a password the
    // last two may be empty, because ha1 is computed from the challenge's realm.
    DigestAuthentication auth({"alice", "secret", std::nullopt, std::nullopt});
    Challenge c = challenge(std::vector<std::string>{"auth"});
    c.opaque = "op";
    ASSERT_TRUE(auth.authenticate(SipMethod::REGISTER, c, &kRuri, ""));
    const std::string ha1 = md5("alice:pbx.example:secret");
    EXPECT_EQ(auth.ha1(), ha1);
    EXPECT_TRUE(std::regex_match(auth.cnonce(), std::regex("[a-z0-9]{12}")));
    EXPECT_EQ(auth.response(), md5(ha1 + ":abc123:00000001:" + auth.cnonce() +
                                   ":auth:" + md5("REGISTER:sip:pbx.example")));
    // Comparing the whole text fixes the order of the fields and their quoting: algorithm, qop and
    // nc stand without quotes.
    EXPECT_EQ(auth.toString(), "Digest algorithm=MD5, username=\"alice\", realm=\"pbx.example\", "
                               "nonce=\"abc123\", uri=\"sip:pbx.example\", response=\"" +
                                   auth.response() + "\", opaque=\"op\", qop=auth, cnonce=\"" +
                                   auth.cnonce() + "\", nc=00000001");
}

// auth-int wins although auth is listed first. The hash of the body then becomes a third part of
// the method and URI hash.
TEST(DigestAuthentication, AuthIntIsPreferredAndHashesTheBody)
{
    DigestAuthentication auth({"alice", "secret", std::nullopt, std::nullopt});
    Challenge c = challenge(std::vector<std::string>{"auth", "auth-int"});
    // False is not the same as unset: here the header ends in stale=false, while the test above
    // leaves it unset and the field is missing.
    c.stale = false;
    ASSERT_TRUE(auth.authenticate(SipMethod::INVITE, c, &kRuri, "v=0\r\n"));
    EXPECT_EQ(auth.qop(), "auth-int");
    EXPECT_EQ(auth.response(), md5(auth.ha1() + ":abc123:00000001:" + auth.cnonce() +
                                   ":auth-int:" + md5("INVITE:sip:pbx.example:" + md5("v=0\r\n"))));
    EXPECT_TRUE(auth.toString().ends_with(", nc=00000001, stale=false"));
}

TEST(DigestAuthentication, WithoutQopAndFromStoredHa1)
{
    // Without a password the stored ha1 enters the hash as it is, provided the stored realm equals
    // the challenge's.
    DigestAuthentication auth({"alice", std::nullopt, "pbx.example", "0123456789abcdef"});
    ASSERT_TRUE(auth.authenticate(SipMethod::REGISTER, challenge(std::nullopt), nullptr, ""));
    // With no qop, the nonce count and client nonce stay out of the hash. The null URI counts as
    // empty text, hence "REGISTER:" and uri="".
    EXPECT_EQ(auth.response(), md5("0123456789abcdef:abc123:" + md5("REGISTER:")));
    EXPECT_EQ(auth.toString().find("qop="), std::string::npos);
    EXPECT_NE(auth.toString().find("uri=\"\""), std::string::npos);
}

// The count belongs to the DigestAuthentication object, not to the nonce: the second call gives
// 00000002 although the nonce is new. The client nonce is drawn afresh for each call.
TEST(DigestAuthentication, NonceCountRunsAcrossChallenges)
{
    DigestAuthentication auth({"alice", "secret", std::nullopt, std::nullopt});
    const Challenge c = challenge(std::vector<std::string>{"auth"});
    ASSERT_TRUE(auth.authenticate(SipMethod::REGISTER, c, &kRuri, ""));
    const std::string firstCnonce = auth.cnonce();
    Challenge stale = c;
    stale.nonce = "fresh";
    stale.stale = true;
    ASSERT_TRUE(auth.authenticate(SipMethod::REGISTER, stale, &kRuri, ""));
    EXPECT_EQ(auth.ncHex(), "00000002");
    EXPECT_NE(auth.cnonce(), firstCnonce);
}

// Each row breaks one precondition and names the exact log text. Comparing the full list of errors
// also shows that a refusal logs just one.
TEST(DigestAuthentication, RefusedChallengesAreLogged)
{
    const struct
    {
        Credentials credentials;
        Challenge challenge;
        const char *log;
    } cases[] = {
        {{"a", "p", {}, {}},
         [] {
             auto c = challenge({});
             c.algorithm = "MD5-SESS";
             return c;
         }(),
         "authenticate() | challenge with Digest algorithm different than \"MD5\", "
         "authentication aborted"},
        {{"a", "p", {}, {}},
         [] {
             auto c = challenge({});
             c.nonce.reset();
             return c;
         }(),
         "authenticate() | challenge without Digest nonce, authentication aborted"},
        {{"a", "p", {}, {}},
         [] {
             auto c = challenge({});
             c.realm.reset();
             return c;
         }(),
         "authenticate() | challenge without Digest realm, authentication aborted"},
        {{"a", "p", {}, {}},
         [] {
             auto c = challenge({});
             // The nonce is quoted back in a header, where a line break would end the line.
             c.nonce = "a\r\n\tb"; // folded inside its quotes
             return c;
         }(),
         "authenticate() | challenge with a control character in a Digest value, "
         "authentication aborted"},
        {{"a", "p", {}, {}},
         [] {
             auto c = challenge({});
             // The length is given because a string built from the bare literal would stop at the
             // NUL and hold only "o".
             c.opaque = std::string("o\0", 2);
             return c;
         }(),
         "authenticate() | challenge with a control character in a Digest value, "
         "authentication aborted"},
        {{"a", {}, {}, {}},
         challenge({}),
         "authenticate() | no plain SIP password nor ha1 provided, authentication aborted"},
        {{"a", {}, "other.realm", "h"},
         challenge({}),
         "authenticate() | no plain SIP password, and stored \"realm\" does not match the given "
         "\"realm\", cannot authenticate [stored:\"other.realm\", given:\"pbx.example\"]"},
        {{"a", "p", {}, {}},
         challenge(std::vector<std::string>{"auth-conf"}),
         "authenticate() | challenge without Digest qop different than \"auth\" or \"auth-int\", "
         "authentication aborted"},
    };
    for (const auto &c : cases) {
        // Captured anew for each row, so that errors from earlier rows don't count.
        LogCapture logs;
        DigestAuthentication auth(c.credentials);
        EXPECT_FALSE(auth.authenticate(SipMethod::REGISTER, c.challenge, &kRuri, ""));
        EXPECT_EQ(logs.messages(LogLevel::error), std::vector<std::string>{c.log});
    }
}

// A quote or backslash gets a backslash in front, so we"ird\realm is sent as we\"ird\\realm.
// Hashing the escaped form would give a digest the server can't reproduce.
TEST(DigestAuthentication, ServerValuesAreEscapedWhenQuotedBack)
{
    DigestAuthentication auth({"alice", "secret", std::nullopt, std::nullopt});
    Challenge c = challenge(std::nullopt);
    c.realm = "we\"ird\\realm";
    c.nonce = "n\"once";
    c.opaque = "o\"";
    ASSERT_TRUE(auth.authenticate(SipMethod::REGISTER, c, &kRuri, ""));
    const std::string header = auth.toString();
    EXPECT_NE(header.find("realm=\"we\\\"ird\\\\realm\""), std::string::npos) << header;
    EXPECT_NE(header.find("nonce=\"n\\\"once\""), std::string::npos);
    EXPECT_NE(header.find("opaque=\"o\\\"\""), std::string::npos);
    // The digest itself is computed over the values as received.
    EXPECT_EQ(auth.ha1(), md5("alice:we\"ird\\realm:secret"));
}
