/*
 * Checks the free helper functions of the SIP core with tables of input and expected output:
 * header names, escaping, status classes, random tokens, merging, error texts and stack traces.
 * Two pieces of shared state are replaced for a while. ScriptedRandomSource supplies fixed random
 * numbers, so generated tokens can be predicted. The NormalizeTargetText fixture installs a URI
 * parser that only records its input, and must remove it again after each test because the parser
 * refers to the fixture.
 */
#include "talvenet/constants.h"
#include "talvenet/exceptions.h"
#include "talvenet/map_helper.h"
#include "talvenet/stack_trace.h"
#include "talvenet/uri.h"
#include "talvenet/utils.h"

#include "support/talvenet/scripted_random_source.h"

#include <QJsonArray>
#include <QVariant>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <regex>

using namespace talvenet;

TEST(Headerize, CanonicalNames)
{
    // Both "-" and "_" separate parts and are written as "-". Each part gets a capital first
    // letter, except for special spellings such as "WWW", "ID" in "Call-ID" and "CSeq", which win
    // whatever the case of the input.
    const std::pair<const char *, const char *> cases[] = {
        {"content-type", "Content-Type"},
        {"CALL_ID", "Call-ID"},
        {"call-id", "Call-ID"},
        {"cseq", "CSeq"},
        {"CSEQ", "CSeq"},
        {"x-my-header", "X-My-Header"},
        {"www-authenticate", "WWW-Authenticate"},
        {"WWW_AUTHENTICATE", "WWW-Authenticate"},
        {"Www-Authenticate", "WWW-Authenticate"},
        {"via", "Via"},
        {"content-length", "Content-Length"},
        {"k", "K"},
        {"proxy-authenticate", "Proxy-Authenticate"},
        // Empty parts never fail; they are kept as they stand.
        {"", ""},
        {":", ":"},
        {"a--b", "A--B"},
        {"-via", "-Via"},
        {"via_", "Via-"},
        {"__", "--"},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(headerize(in), out) << in;
}

TEST(EscapeUser, EscapesAllButUnreservedAndKeepsSipSigns)
{
    // The input is decoded, then encoded, and finally ":", "+", "?" and "/" are restored.
    // "john%20doe" becomes "john doe" and then "john%20doe" again, so escaping twice does no harm.
    // "100%" cannot be decoded, is kept literally and has its percent sign encoded as "%25". The
    // explicit length 11 keeps the NUL inside the string.
    const std::pair<std::string, std::string> cases[] = {
        {"alice", "alice"},
        {"john doe", "john%20doe"},
        {"john%20doe", "john%20doe"}, // already escaped: decoded first, same text
        {"a:b+c?d/e", "a:b+c?d/e"},   // restored after encoding
        {"a%3ab%2Bc", "a:b+c"},       // either hex case
        {"-_.!~*'()", "-_.!~*'()"},   // unreserved marks stay
        {"a@b", "a%40b"},
        {"a;b=c", "a%3Bb%3Dc"},
        {"\xC3\xA9", "%C3%A9"}, // UTF-8, upper-case hex
        {std::string("null-\0-null", 11), "null-%00-null"},
        {"100%", "100%25"}, // malformed escape: taken literally
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(escapeUser(in), out) << in;
}

TEST(DecodeURIComponent, StrictAndUnchangedWhenMalformed)
{
    EXPECT_EQ(decodeURIComponent("a%20b"), "a b");
    EXPECT_EQ(decodeURIComponent("%C3%A9"), "\xC3\xA9");
    // One bad escape leaves the whole text as it was; the function neither throws nor returns a
    // partly decoded string.
    EXPECT_EQ(decodeURIComponent("%zz"), "%zz");
    EXPECT_EQ(decodeURIComponent("abc%2"), "abc%2");
    EXPECT_EQ(decodeURIComponent("%C3"), "%C3");             // not UTF-8 once decoded
    EXPECT_EQ(decodeURIComponent("%ED%A0%80"), "%ED%A0%80"); // a surrogate
    EXPECT_EQ(decodeURIComponent("%C0%AF"), "%C0%AF");       // overlong
}

TEST(StatusTests, Classes)
{
    EXPECT_TRUE(test100("100"));
    EXPECT_FALSE(test100("101"));
    EXPECT_TRUE(test1XX("100"));
    EXPECT_TRUE(test1XX("183"));
    // The class tests want exactly three digits, so a matching first digit is not enough: "1000"
    // and "2a0" both fail.
    EXPECT_FALSE(test1XX("1000"));
    EXPECT_FALSE(test1XX("200"));
    EXPECT_TRUE(test2XX("202"));
    EXPECT_FALSE(test2XX("2000"));
    EXPECT_FALSE(test2XX("2a0"));
}

TEST(SipErrorCause, LastMatchOrFailureCode)
{
    EXPECT_EQ(sipErrorCause(486), "Busy");
    EXPECT_EQ(sipErrorCause(408), "Unavailable");
    EXPECT_EQ(sipErrorCause(407), "Authentication Error");
    EXPECT_EQ(sipErrorCause(302), "Redirected");
    // A code without a cause of its own falls back to the general text.
    EXPECT_EQ(sipErrorCause(500), "SIP Failure Code");
}

TEST(ReasonPhrase, Table)
{
    // The table size is pinned, so adding or removing a phrase means changing this number too.
    EXPECT_EQ(reasonPhrases().size(), 72u);
    EXPECT_EQ(reasonPhrase(500), "Talvenet Internal Error");
    EXPECT_EQ(reasonPhrase(481), "Call/Transaction Does Not Exist");
    EXPECT_EQ(reasonPhrase(100), "Trying");
    EXPECT_EQ(reasonPhrase(606), "Not Acceptable");
    // An unlisted code gives an empty optional, not an empty phrase.
    EXPECT_FALSE(reasonPhrase(499));
    EXPECT_FALSE(reasonPhrase(0));
}

TEST(Utf8AndMd5, Lengths)
{
    // Counts bytes, not characters: this single letter takes two bytes in UTF-8.
    EXPECT_EQ(str_utf8_length("\xC3\xA9"), 2u);
    EXPECT_EQ(str_utf8_length("\r\n"), 2u);
    EXPECT_EQ(calculateMD5(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(calculateMD5("abc"), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(RandomTokens, Shapes)
{
    const std::regex token("^[a-z0-9]{10}$");
    for (int i = 0; i < 200; ++i)
        EXPECT_TRUE(std::regex_match(newTag(), token));
    EXPECT_EQ(createRandomToken(15).size(), 15u);
    EXPECT_TRUE(createRandomToken(0).empty());
    // The fixed "4" is the version digit of a random UUID, and the group after it must start with
    // 8, 9, a or b, which marks the variant.
    const std::regex uuid("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    EXPECT_TRUE(std::regex_match(newUUID(), uuid)) << newUUID();
}

TEST(RandomTokens, DrawFromInstalledSource)
{
    talvenet::testing::ScriptedRandomSource random;
    // Each number is multiplied by the 36 characters a-z and 0-9 and rounded down: 0.0 gives index
    // 0, "a"; 25.5/36 gives 25, "z"; 35.9/36 and 0.9999999999 both give 35, "9". The last one
    // shows that a draw just below 1 stays inside the alphabet.
    random.doubles = {0.0, 25.5 / 36, 35.9 / 36, 0.9999999999};
    EXPECT_EQ(createRandomToken(4), "az99");
    EXPECT_EQ(randomInt31(), 0);
}

TEST(IsDecimal, Kinds)
{
    EXPECT_FALSE(isDecimal(QVariant()));
    EXPECT_TRUE(isDecimal(QVariant(5)));
    EXPECT_TRUE(isDecimal(QVariant(1.5)));
    // A NaN number is refused, yet the text "NaN" in the table below is accepted: text is judged
    // by whether it can be read as a number, not by the value it yields.
    EXPECT_FALSE(isDecimal(QVariant(std::numeric_limits<double>::quiet_NaN())));
    const std::pair<const char *, bool> texts[] = {
        {"12", true},       {"-3.5", true}, {"1e5", true},    {".5", true}, {"NaN", true},
        {"Infinity", true}, {"abc", false}, {"12abc", false}, {"", false},  {"1.2.3", false},
    };
    for (const auto &[text, expected] : texts)
        EXPECT_EQ(isDecimal(QVariant(QString::fromLatin1(text))), expected) << text;
    // A type that is neither number nor text is an error and not simply "false".
    EXPECT_THROW(isDecimal(QVariant(QVariantList{})), TypeError);
}

TEST(MapHelper, MergesNestedMapsInPlace)
{
    // Both sides hold a map under "a", so the maps are merged key by key: "x" survives and "y" is
    // overwritten. Replacing the whole inner map would lose "x".
    QVariantMap target{{"a", QVariantMap{{"x", 1}, {"y", 2}}}};
    const QVariantMap source{{"a", QVariantMap{{"y", 3}}}, {"b", 4}};
    QVariantMap &result = MapHelper::merge(target, source);
    EXPECT_EQ(&result, &target);
    EXPECT_EQ(target, (QVariantMap{{"a", QVariantMap{{"x", 1}, {"y", 3}}}, {"b", 4}}));

    QVariantMap partial{{"k", 1}};
    // QVariantMap is iterated in key order, so "a" is copied before the null value under "b"
    // throws. A failed merge leaves the target partly changed, and callers cannot count on a
    // rollback.
    EXPECT_THROW(MapHelper::merge(partial, QVariantMap{{"a", 2}, {"b", QVariant()}}),
                 std::invalid_argument);
    EXPECT_EQ(partial.value("a"), 2); // copied before the failure
}

TEST(Errors, ConfigurationErrorTexts)
{
    // Without a value the message reports a missing parameter. With one, the value is printed as
    // JSON, so a string appears in quotes and an empty array as [].
    EXPECT_STREQ(ConfigurationError("uri").what(), "Missing parameter: uri");
    EXPECT_STREQ(ConfigurationError("sockets", QJsonArray{}).what(),
                 "Invalid value [] for parameter \"sockets\"");
    EXPECT_STREQ(ConfigurationError("transport type", QJsonValue("xyz")).what(),
                 "Invalid value \"xyz\" for parameter \"transport type\"");
    EXPECT_STREQ(InvalidStateError("terminated").what(), "Invalid status: terminated");
}

TEST(StackTrace, FramesAndFormat)
{
    // The argument 1 drops the first frame, and the garbage line yields none. The path is what
    // follows the first colon inside the brackets, so "file:a/b.src:12:5" gives "a/b.src" and 12,
    // and "dart:core", which has no line number, gives "core" and 0. Formatting then shortens each
    // path to its last part.
    const ParsedStackTrace trace("#0      skipped (file:x/y.src:1:1)\n"
                                 "garbage line\n"
                                 "#3      Foo.bar (file:a/b.src:12:5)\n"
                                 "#4      main.<anonymous closure> (file:c/d.src:7)\n"
                                 "#5      noLine (dart:core)\n",
                                 1);
    ASSERT_EQ(trace.frames().size(), 3u);
    EXPECT_EQ(trace.frames()[0], (Stackframe{"a/b.src", 12}));
    EXPECT_EQ(trace.frames()[1], (Stackframe{"c/d.src", 7}));
    EXPECT_EQ(trace.frames()[2], (Stackframe{"core", 0}));
    EXPECT_EQ(trace.formatStackTrace(), "b.src:12\nd.src:7\ncore:0");

    std::string many;
    for (int i = 0; i < 15; ++i)
        many += "#" + std::to_string(i) + " f (file:d/e" + std::to_string(i) + ":1:1)\n";
    const ParsedStackTrace fifteen(many, 0);
    EXPECT_EQ(fifteen.frames().size(), 15u);
    const auto text = fifteen.formatStackTrace();
    ASSERT_TRUE(text);
    // Nine line breaks mean ten lines: all fifteen frames are kept, but just ten are printed.
    EXPECT_EQ(std::count(text->begin(), text->end(), '\n'), 9);

    EXPECT_FALSE(ParsedStackTrace("no frames here", 0).formatStackTrace());
    // A line that looks like a frame but has no colon in its location, or no number where the line
    // belongs, is an error, unlike a garbage line, which is skipped.
    EXPECT_THROW(ParsedStackTrace("#1 f (nocolon)", 0).frames(), FormatException);
    EXPECT_THROW(ParsedStackTrace("#1 f (file:a:x1)", 0).frames(), FormatException);
}

// normalizeTarget builds "sip:" + user + "@" + domain and hands it to the URI parser; these
// cases check that text with a recording parser, so they hold whatever parser is installed.
class NormalizeTargetText : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Keeps the text and returns a fixed valid URI, so the result of normalizeTarget depends
        // only on whether the parser was reached.
        URI::setParser([this](std::string_view text) -> std::optional<URI> {
            seen = std::string(text);
            return URI("sip", "u", "h");
        });
    }
    // The lambda holds a pointer to this fixture, so it has to be removed before the fixture is
    // destroyed; a later parse would otherwise write into freed memory.
    void TearDown() override { URI::setParser(nullptr); }
    std::optional<std::string> seen;
};

TEST_F(NormalizeTargetText, BuildsTheSipText)
{
    // The last "@" separates user from host: "a@b@c" has the user "a@b", written as "a%40b".
    // Visual separators are removed only from targets that count as phone numbers, so "+(12).3-4"
    // shrinks to "+1234", while "(555) 123-4567" contains a space, is treated as a name and has
    // the space escaped.
    const struct
    {
        const char *target;
        std::optional<std::string_view> domain;
        std::optional<std::string> text;
    } cases[] = {
        {"alice", "example.com", "sip:alice@example.com"},
        {"alice", std::nullopt, std::nullopt},
        {"sip:bob@other.org", "example.com", "sip:bob@other.org"},
        {"SIPS:bob@other.org", std::nullopt, "sip:bob@other.org"},
        {"TEL:200", "d", "sip:200@d"},
        {"+(12).3-4", "d", "sip:+1234@d"},
        {"(555) 123-4567", "d", "sip:(555)%20123-4567@d"},
        {"a@b@c", std::nullopt, "sip:a%40b@c"},
        {"--1+2", "d", "sip:--1+2@d"}, // a digit before "+": not a phone number
    };
    for (const auto &c : cases) {
        // Cleared for each case, so a target that never reaches the parser is seen as empty and
        // not as the text of the case before.
        seen.reset();
        const auto uri = normalizeTarget(c.target, c.domain);
        EXPECT_EQ(seen, c.text) << c.target;
        EXPECT_EQ(uri.has_value(), c.text.has_value()) << c.target;
    }
}
