/*
 * Checks how the JSON text of a pairing code becomes a payload, and which refusal a bad one gets.
 * code() builds a valid text with single members changed or dropped, and refusalOf() turns the
 * outcome of parsing into an enum value, so that a table can pair each text with its refusal.
 * Where the exact spelling of the JSON matters, the tests write or edit the text by hand.
 */
#include "features/connect/pairing_payload.h"
#include "platform/api/api_address.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

// 43 characters, the one length that is accepted; 42 and 44 are refused below. The cases cut and
// extend this value, so its length must not change.
const QString token = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJ_-01234");
// A pin is 64 characters in lower case; 63, 65 and upper case are refused below.
const QString pin = QString(64, u'a');

// A complete valid code as JSON text, with members replaced or added by `changes` and the
// `removed` ones left out.
QString code(const QJsonObject &changes = {}, const QStringList &removed = {})
{
    QJsonObject object{{"kind", "halvestra-pairing"},
                       {"v", 2},
                       {"apiUrl", "https://pbx.example.com/api"},
                       {"number", "101"},
                       {"token", token}};
    // Changes go in before removals, so a key named in both ends up missing.
    for (auto it = changes.begin(); it != changes.end(); ++it)
        object.insert(it.key(), it.value());
    for (const QString &key : removed)
        object.remove(key);
    // The compact form puts no space after a colon, which the edit of "v":2 further down relies
    // on. Qt writes whole numbers without a decimal point, so 1.0 or 2.0 cannot be made through
    // `changes`.
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

enum class Refusal { none, plain, outdated, insecure, invalidAddress };

// Gives none when the text parses. Another type of exception is not caught here and fails the
// test.
Refusal refusalOf(const QString &text)
{
    try {
        PairingPayload::parse(text);
        return Refusal::none;
    } catch (const PairingPayloadException &e) {
        if (e.outdated())
            return Refusal::outdated;
        if (e.addressError())
            return *e.addressError() == ApiAddressError::insecure ? Refusal::insecure
                                                                  : Refusal::invalidAddress;
        // What remains when the exception is neither outdated nor about the address.
        return Refusal::plain;
    }
}

} // namespace

TEST(PairingPayload, AValidCodeWithOrWithoutAPin)
{
    const PairingPayload plain = PairingPayload::parse(code());
    EXPECT_EQ(plain.apiUrl, "https://pbx.example.com/api");
    EXPECT_EQ(plain.number, "101");
    EXPECT_EQ(plain.token, token);
    EXPECT_FALSE(plain.tlsPin.has_value());
    // A null pin counts as no pin, whereas a value of another type, such as 5, is refused.
    EXPECT_FALSE(PairingPayload::parse(code({{"tlsPin", QJsonValue::Null}})).tlsPin.has_value());
    EXPECT_EQ(PairingPayload::parse(code({{"tlsPin", pin}})).tlsPin, pin);
    // White space around the object and extra keys are accepted.
    EXPECT_EQ(PairingPayload::parse(" \n" + code({{"extra", 1}}) + "\n ").number, "101");
}

TEST(PairingPayload, TheAddressIsNormalised)
{
    // Without a scheme, a public host name gets https and an address in the local network gets
    // http. The port stays, "/api" is added when there is no path, and slashes after it are
    // dropped.
    EXPECT_EQ(PairingPayload::parse(code({{"apiUrl", "pbx.example.com"}})).apiUrl,
              "https://pbx.example.com/api");
    EXPECT_EQ(PairingPayload::parse(code({{"apiUrl", "192.168.1.5:8443/api//"}})).apiUrl,
              "http://192.168.1.5:8443/api");
}

// The first rule that fails decides: JSON object, kind, version, the other fields, then the
// address. So another kind with v 1 is plain although its version is old, and v 0 with a bad
// number is outdated.
TEST(PairingPayload, RefusalsInTheirOrder)
{
    struct Case
    {
        const char *why;
        QString text;
        Refusal refusal;
    };
    // Most rows break a single rule of an otherwise valid code. The tokens ending in "+", "/" or
    // "=" keep 43 characters, so only the last character can be the cause. For the version, the
    // whole numbers 1, 0 and -3 are outdated, while 3, 2.5 and a string are plain.
    const Case cases[] = {
        {"empty text", "", Refusal::plain},
        {"truncated JSON", code().chopped(3), Refusal::plain},
        {"an array", "[1,2]", Refusal::plain},
        {"a bare string", "\"halvestra-pairing\"", Refusal::plain},
        {"kind in another case", code({{"kind", "Halvestra-Pairing"}}), Refusal::plain},
        {"no kind", code({}, {"kind"}), Refusal::plain},
        // An old code is old whatever else it holds.
        {"v 1 and nothing else", R"({"kind":"halvestra-pairing","v":1})", Refusal::outdated},
        {"v 0 with a bad number", code({{"v", 0}, {"number", "x"}}), Refusal::outdated},
        {"v -3", code({{"v", -3}}), Refusal::outdated},
        {"another kind with v 1", R"({"kind":"other","v":1})", Refusal::plain},
        {"v 1.0 with a decimal point", R"({"kind":"halvestra-pairing","v":1.0})", Refusal::plain},
        {"v 2.5", code({{"v", 2.5}}), Refusal::plain},
        {"v 3", code({{"v", 3}}), Refusal::plain},
        {"v as a string", code({{"v", "2"}}), Refusal::plain},
        {"no v", code({}, {"v"}), Refusal::plain},
        {"number not a string", code({{"number", 101}}), Refusal::plain},
        {"no token", code({}, {"token"}), Refusal::plain},
        {"one digit", code({{"number", "1"}}), Refusal::plain},
        {"seven digits", code({{"number", "1234567"}}), Refusal::plain},
        {"leading zero", code({{"number", "0123"}}), Refusal::plain},
        {"number with a line break", code({{"number", "101\n"}}), Refusal::plain},
        {"token of 42", code({{"token", token.left(42)}}), Refusal::plain},
        {"token of 44", code({{"token", QString(token + "A")}}), Refusal::plain},
        {"token with +", code({{"token", QString(token.left(42) + "+")}}), Refusal::plain},
        {"token with /", code({{"token", QString(token.left(42) + "/")}}), Refusal::plain},
        {"token with =", code({{"token", QString(token.left(42) + "=")}}), Refusal::plain},
        {"pin in upper case", code({{"tlsPin", QString(64, u'A')}}), Refusal::plain},
        {"pin of 63", code({{"tlsPin", pin.left(63)}}), Refusal::plain},
        {"pin of 65", code({{"tlsPin", QString(pin + "a")}}), Refusal::plain},
        {"pin not a string", code({{"tlsPin", 5}}), Refusal::plain},
        {"plain http outside", code({{"apiUrl", "http://pbx.example.com"}}), Refusal::insecure},
        {"path other than /api", code({{"apiUrl", "https://pbx.example.com/other/"}}),
         Refusal::invalidAddress},
        {"a query in the address", code({{"apiUrl", "https://pbx.example.com/api?x=1"}}),
         Refusal::invalidAddress},
        // The field rules come before the address: a bad token wins over an insecure address.
        {"bad token and insecure address",
         code({{"apiUrl", "http://pbx.example.com"}, {"token", "x"}}), Refusal::plain},
    };
    for (const Case &c : cases)
        EXPECT_EQ(refusalOf(c.text), c.refusal) << c.why;
}

TEST(PairingPayload, VersionTwoWrittenEitherWay)
{
    QString withDecimal = code();
    withDecimal.replace(QStringLiteral("\"v\":2"), QStringLiteral("\"v\":2.0"));
    // Makes sure the replacement took place; otherwise the unchanged code would parse and the next
    // check would prove nothing.
    ASSERT_TRUE(withDecimal.contains("2.0"));
    // A decimal point is fine for version two, while 1.0 above is refused as plain and not as
    // outdated.
    EXPECT_EQ(refusalOf(withDecimal), Refusal::none);
    // The last of a repeated member counts, as the decoder keeps it.
    QString repeated = code();
    // Position 1 is just after the opening brace, so "v":1 comes first and the builder's "v":2
    // last. If the first one counted, the code would be outdated.
    repeated.insert(1, QStringLiteral("\"v\":1,"));
    EXPECT_EQ(refusalOf(repeated), refusalOf(code()));
}

TEST(PairingPayload, NumbersAtTheEdges)
{
    // Two and six digits are the shortest and longest numbers taken; one digit, seven digits and a
    // leading zero are refused above.
    for (const char *number : {"10", "999999", "123456"})
        EXPECT_EQ(PairingPayload::parse(code({{"number", number}})).number, number);
    EXPECT_TRUE(isInternalNumber("101"));
    // White space is not trimmed, so a leading space alone makes the number invalid.
    EXPECT_FALSE(isInternalNumber(" 101"));
}
