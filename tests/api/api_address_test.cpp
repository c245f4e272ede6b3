/*
 * Checks how a typed PBX address becomes the canonical base address ending in "/api", and which
 * error a refused one carries. Tables of inputs run through normalizeApiAddress(), with a separate
 * table for isLocalApiHost(), the rule behind where plain http is allowed. Every row names its
 * input on failure, so one bad row can be found without stopping the others.
 */
#include "platform/api/api_address.h"

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

struct Accepted
{
    const char *input;
    const char *expected;
};

struct Rejected
{
    const char *input;
    ApiAddressError error;
};

// Returns the error from the exception. An accepted input is recorded as a failure first, so the
// value returned after it cannot make a row that expects invalid pass.
ApiAddressError errorOf(const char *input)
{
    try {
        normalizeApiAddress(QString::fromUtf8(input));
    } catch (const ApiAddressException &e) {
        return e.error();
    }
    ADD_FAILURE() << "accepted: " << input;
    return ApiAddressError::invalid;
}

} // namespace

TEST(ApiAddress, AcceptedSpellingsGiveTheCanonicalForm)
{
    const Accepted cases[] = {
        {"pbx.example.com", "https://pbx.example.com/api"},
        {"  PBX.Example.COM/api/  ", "https://pbx.example.com/api"},
        {"192.168.1.20", "http://192.168.1.20/api"},
        {"centrala.local:8080", "http://centrala.local:8080/api"},
        {"localhost:8443", "http://localhost:8443/api"},
        {"https://pbx.example.com:8443/api//", "https://pbx.example.com:8443/api"},
        {"https://pbx.example.com:443", "https://pbx.example.com/api"},
        {"http://10.0.0.5:80/api", "http://10.0.0.5/api"},
        {"http://10.0.0.5:443/api", "http://10.0.0.5:443/api"},
        {"HTTPS://pbx.example.com", "https://pbx.example.com/api"},
        {"HTTP://localhost", "http://localhost/api"},
        {"http://172.16.0.1", "http://172.16.0.1/api"},
        {"http://172.31.255.255", "http://172.31.255.255/api"},
        {"http://169.254.10.10", "http://169.254.10.10/api"},
        {"http://127.0.0.1:9000/api", "http://127.0.0.1:9000/api"},
        {"300.1.1.1", "https://300.1.1.1/api"},
        {"https://pbx.example.com/", "https://pbx.example.com/api"},
        // IPv6 literals count as local and are written back in brackets.
        {"[fe80::1]:8443", "http://[fe80::1]:8443/api"},
        {"https://[2001:DB8::1]/api", "https://[2001:db8::1]/api"},
        {"http://[::1]:80", "http://[::1]/api"},
    };
    for (const auto &c : cases) {
        // Catching inside the loop turns an unexpected rejection into one failure, and the
        // remaining rows still run.
        try {
            EXPECT_EQ(normalizeApiAddress(QString::fromUtf8(c.input)),
                      QString::fromUtf8(c.expected))
                << c.input;
        } catch (const ApiAddressException &e) {
            ADD_FAILURE() << c.input << " rejected: " << e.what();
        }
    }
}

TEST(ApiAddress, RejectionsCarryTheirError)
{
    // A path may only be empty or "/api" in lower case, with trailing slashes allowed. A bare "?"
    // or "#" is refused even with nothing after it. Where an address breaks two rules, the order
    // of the tests decides which error is given.
    const Rejected cases[] = {
        {"", ApiAddressError::invalid},
        {"   ", ApiAddressError::invalid},
        {"pbx example.com", ApiAddressError::invalid},
        {"pbx.example.com/a\tpi", ApiAddressError::invalid},
        {"ftp://pbx.example.com", ApiAddressError::invalid},
        {"wss://pbx.example.com", ApiAddressError::invalid},
        {"https://user@pbx.example.com", ApiAddressError::invalid},
        {"https://user:pw@pbx.example.com", ApiAddressError::invalid},
        {"https://pbx.example.com/api?x=1", ApiAddressError::invalid},
        {"https://pbx.example.com/api?", ApiAddressError::invalid},
        {"https://pbx.example.com/api#", ApiAddressError::invalid},
        {"https://pbx.example.com#top", ApiAddressError::invalid},
        {"https://pbx.example.com/other", ApiAddressError::invalid},
        {"https://pbx.example.com/api/v1", ApiAddressError::invalid},
        {"https://pbx.example.com/API", ApiAddressError::invalid},
        {"https://", ApiAddressError::invalid},
        {"https://pbx.example.com:abc", ApiAddressError::invalid},
        {"http://pbx.example.com", ApiAddressError::insecure},
        {"http://172.32.0.1", ApiAddressError::insecure},
        {"http://300.1.1.1", ApiAddressError::insecure},
        {"http://8.8.8.8/api", ApiAddressError::insecure},
        // The insecure rule is tested before the path.
        {"http://pbx.example.com/other", ApiAddressError::insecure},
        // User information is tested before it.
        {"http://user@pbx.example.com", ApiAddressError::invalid},
    };
    for (const auto &c : cases)
        EXPECT_EQ(errorOf(c.input), c.error) << c.input;
}

TEST(ApiAddress, LocalHosts)
{
    // The rows sit on both sides of each border: 172.16 to 172.31 is local while 172.15 and 172.32
    // are not, and 169.254 is local while 169.253 is not. An address with an octet of 256 or with
    // only three parts is not local, however it begins. IPv6 is given here without brackets.
    const std::pair<const char *, bool> cases[] = {
        {"pbx.local", true},   {"localhost", true},   {"fe80::1", true},
        {"10.1.2.3", true},    {"127.0.0.1", true},   {"192.168.0.1", true},
        {"172.16.0.1", true},  {"172.31.0.1", true},  {"172.15.0.1", false},
        {"172.32.0.1", false}, {"169.254.1.1", true}, {"169.253.1.1", false},
        {"10.0.0.256", false}, {"8.8.8.8", false},    {"pbx.example.com", false},
        {"192.168.1", false},  {"pbx.lan", false},
    };
    for (const auto &[host, local] : cases)
        EXPECT_EQ(isLocalApiHost(QString::fromLatin1(host)), local) << host;
}

TEST(ApiAddress, TextForms)
{
    // The exact texts are fixed here: the exception's form wraps the error's own, so a change to
    // the error's text alters both.
    EXPECT_EQ(ApiAddressException(ApiAddressError::insecure).toString(),
              QStringLiteral("ApiAddressException(ApiAddressError.insecure)"));
    EXPECT_EQ(toString(ApiAddressError::invalid), QStringLiteral("ApiAddressError.invalid"));
}
