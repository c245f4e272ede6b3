// Seeded random mutation of a corpus of grammar inputs: every mutant must parse or fail
// cleanly, the same way twice, with a well-formed error; a URI that parses must print in a
// form that parses again.

#include "sip_grammar/grammar_test_util.h"

#include "talvenet/exceptions.h"
#include "talvenet/uri.h"

#include <gtest/gtest.h>

#include <random>

namespace talvenet::testing {
namespace {

// A starting text and the rule it is written for. The text need not be valid; the torture lines
// include broken ones.
struct Seed
{
    std::string rule;
    std::string text;
};

std::vector<Seed> corpus()
{
    // Small rules appear beside whole lines, so that mutations also strike them directly and not
    // just through a long text that fails earlier.
    std::vector<Seed> seeds = {
        {"SIP_URI", "sip:alice:pw@pbx.example.com:5060;transport=tcp;lr;maddr=10.0.0.1?x=1&y=2"},
        {"SIP_URI", "sips:+48123@[2001:db8::1]:5061;user=phone;method=INVITE;ttl=15"},
        {"SIP_URI", "sip:%C5%BCaba@host;Foo=A%41;FOO;bar=b"},
        {"SIP_URI", "sip:[::ffff:192.0.2.1];transport=udpx"},
        {"host", "[64:ff9b::192.0.2.33]"},
        {"host", "alpha.beta.:5060"},
        {"host", "1.2.3.256"},
        {"IPv6address", "1:2:3:4:5:6:7::"},
        {"absoluteURI", "wss://alice@@pbx.example.com:8089/ws/a;p=1?q=%41"},
        {"absoluteURI", "urn:ietf:params:xml"},
        {"Request_Response", "SIP/2.0 486 Busy \xC5\xBC Here"},
        {"Request_Response", "INVITE sip:bob@biloxi.example.com;lr SIP/2.0"},
        {"Request_Line", "OPTIONS soap.beep://192.0.2.103:3002 SIP/2.0"},
        {"Status_Line", "SIP/2.0 200 OK %41"},
        {"quoted_string", " \"a\\\"b\r\n c \xC3\xA9\""},
        {"quoted_string_clean", "\"x\\\\y\""},
        {"comment", "(a (b \\) c) d)"},
        {"TEXT_UTF8_TRIM", "Hello  w\xC3\xB3rld  "},
        {"LWS", " \r\n\t"},
        {"token", "a.b-c!d%e*f_g+h`i'j~k"},
        {"word", "a\"<b>:[]{}?/\\c"},
        {"Method", "SUBSCRIBE"},
        {"separators", "\t"},
        {"UTF8_NONASCII", "\xF0\x9F\x98\x80"},
        {"Reason_Phrase", "Not Found; see \xE2\x82\xAC"},
        {"userinfo", "+al%69ce:p%41ss@"},
        {"uri_parameters", ";transport=TLS;user=ip;lr=on;maddr=[::1];ttl=255"},
        {"headers", "?subject=hi&Subject=there&call-id=x"},
    };
    for (const auto &torture : tortureFirstLines())
        seeds.push_back({"Request_Response", torture.line});
    return seeds;
}

// The text is a private copy to change, while the generator is shared by reference, so successive
// calls continue one random sequence. The seeds serve as material for splicing.
std::string mutate(std::string text, std::mt19937 &rng, const std::vector<Seed> &seeds)
{
    static const std::string interesting = ":;@[]<>\"\\%.=&?/+- \t\r\n(),*!~_'`0123456789aZf";
    // The upper bound is included. An index therefore needs size() - 1 and an insertion point
    // size(). On an empty string size() - 1 would wrap to a huge number, hence the checks for
    // empty text below.
    auto pick = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n)(rng);
    };
    // One to four changes are applied on top of each other.
    const int steps = 1 + int(pick(3));
    for (int s = 0; s < steps; ++s) {
        // This draws 0 to 6, and both 5 and 6 reach the default branch, so cutting the end is
        // twice as likely as any other change.
        switch (pick(6)) {
        case 0: // replace a byte by any byte
            if (!text.empty())
                text[pick(text.size() - 1)] = char(pick(255));
            break;
        case 1: // insert a byte that matters to the grammar
            // The position may be the end of the text, so this also works on an empty string and
            // can refill one that was cut to nothing.
            text.insert(text.begin() + pick(text.size()),
                        interesting[pick(interesting.size() - 1)]);
            break;
        case 2: // delete a run
            if (!text.empty()) {
                const std::size_t at = pick(text.size() - 1);
                // Removes one to five bytes without passing the end. With 10 bytes and at = 8, one
                // byte follows, so the length is 1 or 2.
                text.erase(at, 1 + pick(std::min<std::size_t>(4, text.size() - at - 1)));
            }
            break;
        case 3: // duplicate a slice
            if (!text.empty()) {
                const std::size_t at = pick(text.size() - 1);
                // The slice is a copy, so inserting it into the text it came from is well defined.
                // substr shortens it at the end of the text.
                const std::string slice = text.substr(at, 1 + pick(8));
                text.insert(pick(text.size()), slice);
            }
            break;
        case 4: { // splice in a piece of another seed
            const std::string &other = seeds[pick(seeds.size() - 1)].text;
            if (!other.empty()) {
                const std::size_t at = pick(other.size() - 1);
                text.insert(pick(text.size()), other.substr(at, 1 + pick(16)));
            }
            break;
        }
        default: // cut the end
            // The new length runs from zero to the present size, so the text can become empty or
            // stay as it is.
            text.resize(pick(text.size()));
            break;
        }
    }
    return text;
}

// What one parse left behind, kept so that two runs can be compared. After an exception the other
// fields hold their defaults and mean nothing.
struct Result
{
    bool threw = false;
    bool success = false;
    int cursor = 0;
    std::vector<GrammarParserError> errors;
};

Result parseOnce(const std::string &text, const std::string &rule)
{
    Result r;
    // A new parser for each call means that equal results cannot come from state left by the
    // previous run.
    GrammarParser parser;
    try {
        // The parser is called directly because it reports a mismatch through success and errors;
        // Grammar::parse would throw for that too, and the two outcomes could not be told apart.
        parser.parse(text, rule);
    } catch (const FormatException &) {
        r.threw = true; // malformed UTF-8 inside a text value: a defined outcome
        return r;
    }
    r.success = parser.success;
    r.cursor = parser.cursor();
    r.errors = parser.errors();
    return r;
}

TEST(GrammarFuzz, MutantsParseOrFailCleanlyAndConsistently)
{
    const std::vector<Seed> seeds = corpus();
    // The fixed seed makes a failure repeatable with the same standard library. Another library
    // may map the same generator to other numbers, since the distribution's algorithm is not
    // standardised.
    std::mt19937 rng(20261216);
    // Catches the lines that the many failing Grammar::parse calls below would otherwise send
    // elsewhere.
    CapturedOutput quiet;
    int failures = 0;
    int successes = 0;
    for (int i = 0; i < 12000; ++i) {
        // Taking the seeds in turn gives them nearly equal shares of the 12000 rounds.
        const Seed &seed = seeds[i % seeds.size()];
        const std::string text = mutate(seed.text, rng, seeds);
        // One round in seven reads the text as a first line whatever it was written for. The
        // conditional makes a temporary string in either case, and the reference keeps it alive to
        // the end of the round.
        const std::string &rule = (i % 7 == 0) ? std::string("Request_Response") : seed.rule;
        const Result first = parseOnce(text, rule);
        const Result second = parseOnce(text, rule);
        ASSERT_EQ(first.threw, second.threw) << rule << ": " << text;
        if (first.threw)
            continue;
        ASSERT_EQ(first.success, second.success) << rule << ": " << text;
        ASSERT_EQ(first.cursor, second.cursor) << rule << ": " << text;
        ASSERT_EQ(first.errors, second.errors) << rule << ": " << text;
        if (first.success) {
            ++successes;
            ASSERT_LE(first.cursor, int(text.size()));
            ASSERT_TRUE(first.errors.empty());
        } else {
            ++failures;
            // A failed parse puts the cursor back to the start, however far it had read.
            ASSERT_EQ(first.cursor, 0) << rule << ": " << text;
            ASSERT_LE(first.errors.size(), 1u);
            if (!first.errors.empty()) {
                const GrammarParserError &e = first.errors[0];
                // A position equal to the size is valid: it marks an error at the end of the text.
                ASSERT_LE(e.position, int(text.size()));
                // The kind decides how the message begins. Calling rfind with position 0 makes it
                // a test of the prefix.
                ASSERT_TRUE(e.message.rfind(e.kind == 1 ? "Expected " : "Unexpected ", 0) == 0)
                    << e.message;
            }
            // The entry agrees: a failure is a FormatException.
            ASSERT_THROW(Grammar::parse(text, rule), FormatException);
        }
        if (rule == "SIP_URI") {
            const std::optional<URI> uri = URI::parse(text);
            // URI::parse can refuse a text without throwing. For those it accepts, the printed
            // form has to parse again, though it is not required to give an equal URI.
            if (uri) {
                ASSERT_TRUE(URI::parse(uri->toString())) << text << " -> " << uri->toString();
            }
        }
    }
    // The mutations reach both outcomes, so both paths above were exercised.
    EXPECT_GT(successes, 1000);
    EXPECT_GT(failures, 1000);
}

} // namespace
} // namespace talvenet::testing
