/*
 * Checks how SIP addresses are built, changed, parsed and written back as text, and how method
 * names map to their enum. Most cases set values and then compare the whole toString() result, so
 * lower-casing, canonical header names, escaping and order are tested together. The URI parser is
 * static state shared by the tests: setParser(nullptr) selects the built-in grammar, and a parser
 * installed by one test stays until it is replaced. Tests that parse therefore select the grammar
 * first, and the one that installs its own parser puts the grammar back at the end.
 */
#include "talvenet/enums.h"
#include "talvenet/exceptions.h"
#include "talvenet/name_addr_header.h"
#include "talvenet/uri.h"
#include "talvenet/utils.h"

#include <gtest/gtest.h>

using namespace talvenet;

TEST(Uri, ConstructionInvariants)
{
    EXPECT_EQ(URI(std::nullopt, "alice", "example.com").toString(), "sip:alice@example.com");
    EXPECT_EQ(URI("SIP", "alice", "example.com").scheme(), "SIP"); // constructor keeps case
    URI uri("sip", std::nullopt, "Example.COM", 5060);
    EXPECT_EQ(uri.host(), "example.com");
    EXPECT_EQ(uri.toString(), "sip:example.com:5060");
    // The setter lower-cases the scheme, unlike the constructor, so "SIPS" is read back as "sips".
    uri.setScheme("SIPS");
    EXPECT_EQ(uri.scheme(), "sips");
    try {
        // An empty host is refused with a TypeError. FAIL() runs only when nothing was thrown, so
        // a lost check cannot pass unnoticed.
        URI("sip", "a", "");
        FAIL();
    } catch (const TypeError &e) {
        EXPECT_EQ(e.message(), "missing or invalid \"host\" parameter");
    }
}

TEST(Uri, ParamsAndHeaders)
{
    URI uri("sip", "alice", "host");
    uri.setParam("Transport", "WS");
    EXPECT_EQ(uri.getParam("TRANSPORT"), "WS");
    EXPECT_EQ(uri.params().begin()->first, "transport");
    uri.setParam("lr", std::nullopt);
    EXPECT_TRUE(uri.hasParam("LR"));
    EXPECT_FALSE(uri.getParam("lr"));
    uri.setParam("transport", "tcp"); // keeps its position
    EXPECT_EQ(uri.toString(), "sip:alice@host;transport=tcp;lr");
    EXPECT_FALSE(uri.getParam("missing"));

    // Header names are made canonical both when stored and when looked up: "call_id" is kept as
    // "Call-ID" and also answers to "CALL-ID". Parameter names are simply lower-cased.
    uri.setHeader("call_id", "abc");
    EXPECT_TRUE(uri.hasHeader("CALL-ID"));
    EXPECT_EQ(uri.getHeader("call-id"), std::vector<std::string>{"abc"});
    // A list is written as one name=value pair per element, in list order, with the name repeated.
    uri.setHeader("x-two", std::vector<std::string>{"1", "2"});
    EXPECT_EQ(uri.toString(), "sip:alice@host;transport=tcp;lr?Call-ID=abc&X-Two=1&X-Two=2");
    EXPECT_FALSE(uri.getHeader("replaces"));
    uri.clearHeaders();
    uri.clearParams();
    EXPECT_EQ(uri.toString(), "sip:alice@host");
}

TEST(Uri, TextForms)
{
    const URI full("sip", "bob smith", "pbx.example", 5070, ParamMap{}, HeaderMap{});
    URI withAll = full;
    withAll.setParam("transport", "ws");
    withAll.setParam("lr", std::nullopt);
    // The user part is escaped on output, but a header value is written as stored: "bob smith"
    // gains %20, while "abc%40x" does not become "abc%2540x".
    withAll.setHeader("replaces", "abc%40x");
    EXPECT_EQ(withAll.toString(),
              "sip:bob%20smith@pbx.example:5070;transport=ws;lr?Replaces=abc%40x");
    // The address-of-record form keeps scheme, user and host and drops port, parameters and
    // headers.
    EXPECT_EQ(withAll.toAor(), "sip:bob%20smith@pbx.example");
    EXPECT_EQ(URI("sips", std::nullopt, "h", 1).toAor(), "sips:h");
}

TEST(Uri, CloneIsIndependent)
{
    URI original("sip", "a", "h");
    original.setParam("transport", "ws");
    original.setHeader("x", "1");
    URI copy = original.clone();
    EXPECT_EQ(copy, original);
    // Parameters, headers and user are each changed in the copy, so a container shared between the
    // two would show up in the text of the original.
    copy.clearParams();
    copy.setHeader("x", "2");
    copy.setUser(std::nullopt);
    EXPECT_EQ(original.toString(), "sip:a@h;transport=ws?X=1");
}

TEST(Uri, ParseThroughTheGrammarNeverThrows)
{
    URI::setParser(nullptr);
    const auto uri = URI::parse("sip:Alice@Example.COM:5070;Transport=ws;lr?Call-ID=abc");
    ASSERT_TRUE(uri);
    EXPECT_EQ(uri->user(), "Alice");
    EXPECT_EQ(uri->host(), "example.com");
    EXPECT_EQ(uri->port(), 5070);
    EXPECT_EQ(uri->getParam("transport"), "ws");
    EXPECT_TRUE(uri->hasParam("lr"));
    EXPECT_EQ(uri->getHeader("call_id"), std::vector<std::string>{"abc"});
    EXPECT_EQ(uri->toString(), "sip:Alice@example.com:5070;transport=ws;lr?Call-ID=abc");
    const auto escaped = URI::parse("sip:I%20have%20spaces@example.net");
    ASSERT_TRUE(escaped);
    EXPECT_EQ(escaped->user(), "I have spaces");
    EXPECT_EQ(escaped->toString(), "sip:I%20have%20spaces@example.net");
    // Unusable text gives an empty optional and no exception, including a foreign scheme and a
    // bare "sip:" without a host.
    for (const char *text : {"not a uri", "", "http://example.com/", "sip:"})
        EXPECT_FALSE(URI::parse(text)) << text;

    // A FormatException from an installed parser must also end as an empty optional, because
    // callers of parse do not catch.
    URI::setParser([](std::string_view) -> std::optional<URI> { throw FormatException(); });
    EXPECT_FALSE(URI::parse("sip:a@b"));
    URI::setParser(nullptr);
}

TEST(NormalizeTarget, WithTheGrammar)
{
    URI::setParser(nullptr);
    const struct
    {
        const char *target;
        std::optional<std::string_view> domain;
        std::optional<std::string> uri;
    } cases[] = {
        {"alice", "pbx.example", "sip:alice@pbx.example"},
        {"alice", std::nullopt, std::nullopt},
        {"sips:bob@Other.ORG", "pbx.example", "sip:bob@other.org"},
        {"TEL:200", "pbx.example", "sip:200@pbx.example"},
        {"+(12).3-4", "pbx.example", "sip:+1234@pbx.example"},
        {"(555) 123-4567", "pbx.example", "sip:(555)%20123-4567@pbx.example"},
        {"alice", "", std::nullopt},
    };
    for (const auto &c : cases) {
        const auto uri = normalizeTarget(c.target, c.domain);
        EXPECT_EQ(uri ? std::optional<std::string>(uri->toString()) : std::nullopt, c.uri)
            << c.target;
    }
}

TEST(NameAddr, TextForms)
{
    const URI uri("sip", "alice", "example.com");
    // An empty display name is written like a missing one, without quotes. Quotes and backslashes
    // get a backslash in front. In the last case the explicit length 13 takes in both the written
    // NUL and the one that ends the literal; a plain C string would stop before them.
    const struct
    {
        std::optional<std::string> display;
        const char *text;
    } cases[] = {
        {std::nullopt, "<sip:alice@example.com>"},
        {"", "<sip:alice@example.com>"},
        {"Alice", "\"Alice\" <sip:alice@example.com>"},
        {"Al \"the\" ice", "\"Al \\\"the\\\" ice\" <sip:alice@example.com>"},
        {"back\\slash", "\"back\\\\slash\" <sip:alice@example.com>"},
        {"\xC5\x81ukasz", "\"\xC5\x81ukasz\" <sip:alice@example.com>"},
        // Line breaks and NUL would split the message: never written.
        {std::string("Eve\r\nVia: x\0", 13), "\"EveVia: x\" <sip:alice@example.com>"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NameAddrHeader(uri, c.display).toString(), c.text);

    NameAddrHeader withParams(uri, "A");
    withParams.setParam("TAG", "abc");
    withParams.setParam("expires", "60");
    withParams.setParam("lr", std::nullopt);
    EXPECT_EQ(withParams.toString(), "\"A\" <sip:alice@example.com>;tag=abc;expires=60;lr");
    EXPECT_EQ(withParams.getParam("Tag"), "abc");
    EXPECT_TRUE(withParams.hasParam("LR"));
}

TEST(NameAddr, MissingUri)
{
    try {
        NameAddrHeader(std::nullopt, "x");
        FAIL();
    } catch (const TypeError &e) {
        EXPECT_EQ(e.message(), "missing or invalid \"uri\" = null parameter");
    }
}

TEST(SipMethods, NamesAndLookup)
{
    EXPECT_EQ(SipMethodHelper::fromString("invite"), SipMethod::INVITE);
    EXPECT_EQ(SipMethodHelper::fromString("Subscribe"), SipMethod::SUBSCRIBE);
    EXPECT_FALSE(SipMethodHelper::fromString("PUBLISH"));
    EXPECT_FALSE(SipMethodHelper::fromString(std::nullopt));
    EXPECT_EQ(SipMethodHelper::getName(SipMethod::REFER), "REFER");
    EXPECT_EQ(toString(SipMethod::INVITE), "SipMethod.INVITE");
    // Pins the numeric value, so an enumerator inserted before it is noticed here.
    EXPECT_EQ(static_cast<int>(SipMethod::SUBSCRIBE), 12);
    EXPECT_EQ(toString(Originator::remote), "Originator.remote");
    EXPECT_EQ(toString(Direction::incoming), "Direction.incoming");
}
