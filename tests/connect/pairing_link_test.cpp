/*
 * Checks how a link text is sorted into valid, malformed or ignored. A link that does not address
 * the pairing target is ignored, one that does but carries no readable code is malformed, and a
 * valid one also brings the parsed payload. The links are built by encoding one fixture code in
 * several base64 forms.
 */
#include "features/connect/pairing_link.h"

#include <QByteArray>

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

// The space after the number's comma matters: it makes the text 139 bytes, one more than a
// multiple of 3, so the padded base64 ends in "==" and differs from the unpadded form.
const QByteArray validCode =
    R"({"kind":"halvestra-pairing","v":2,"apiUrl":"https://pbx.example.com","number":"101", )"
    R"("token":"abcdefghijklmnopqrstuvwxyzABCDEFGHIJ_-01234"})";

// base64url without padding, as the portal writes it.
QString encoded(const QByteArray &json,
                QByteArray::Base64Options options = QByteArray::Base64UrlEncoding |
                                                    QByteArray::OmitTrailingEquals)
{
    return QString::fromLatin1(json.toBase64(options));
}

using Kind = PairingLinkResult::Kind;

} // namespace

TEST(PairingLink, ReadsLinks)
{
    const QString p = encoded(validCode);
    const QString padded = encoded(validCode, QByteArray::Base64UrlEncoding);
    ASSERT_NE(p, padded) << "the fixture must need padding";
    // A code whose standard base64 holds a "+": "~~~" encodes to "fn5+" when aligned, so white
    // space before it is added until it is.
    QByteArray withPlus;
    // An empty withPlus holds no "+", so the body runs at least once, and each pass starts again
    // from the fixture so that spaces do not pile up. With no spaces the "~~~" starts at byte 6, a
    // multiple of 3, so the first pass already succeeds; any other alignment would need at most
    // two spaces.
    for (int spaces = 0; !encoded(withPlus, QByteArray::Base64Encoding).contains(u'+'); ++spaces)
        withPlus = QByteArray(validCode).replace(
            "{", QByteArray("{" + QByteArray(spaces, ' ') + "\"x\":\"~~~\","));
    const QString standard = encoded(withPlus, QByteArray::Base64Encoding);
    const QString escapedStandard = QString(standard).replace(u'+', QStringLiteral("%2B"));

    struct Case
    {
        const char *why;
        QString link;
        Kind kind;
    };
    // Scheme, host, path, user information and port decide whether a link is ignored, even when
    // its p holds a valid code. Once these match, a missing, repeated or unreadable p makes it
    // malformed.
    const Case cases[] = {
        {"empty path", "halvestra://pair?p=" + p, Kind::valid},
        {"path /", "halvestra://pair/?p=" + p, Kind::valid},
        {"with padding", "halvestra://pair?p=" + padded, Kind::valid},
        {"capitals", "HALVESTRA://PAIR?p=" + p, Kind::valid},
        {"white space around", "  halvestra://pair?p=" + p + "\n", Kind::valid},
        {"other parameters and a fragment", "halvestra://pair?x=1&p=" + p + "#f", Kind::valid},
        {"standard alphabet, + escaped", "halvestra://pair?p=" + escapedStandard, Kind::valid},
        {"no query", "halvestra://pair", Kind::malformed},
        {"no p", "halvestra://pair?q=" + p, Kind::malformed},
        {"p twice", "halvestra://pair?p=" + p + "&p=" + p, Kind::malformed},
        {"p not base64", "halvestra://pair?p=***", Kind::malformed},
        {"p of a length no padding fixes", "halvestra://pair?p=" + p + "A", Kind::malformed},
        {"wrong padding", "halvestra://pair?p=" + p + "===", Kind::malformed},
        {"p not UTF-8", "halvestra://pair?p=" + encoded("\xff\xfe{}"), Kind::malformed},
        {"p not a pairing code", "halvestra://pair?p=" + encoded(R"({"kind":"x"})"),
         Kind::malformed},
        {"unescaped + reads as a space", "halvestra://pair?p=" + standard, Kind::malformed},
        {"another path", "halvestra://pair/x?p=" + p, Kind::ignored},
        {"another host", "halvestra://open?p=" + p, Kind::ignored},
        {"user information", "halvestra://me@pair?p=" + p, Kind::ignored},
        {"a port", "halvestra://pair:80?p=" + p, Kind::ignored},
        {"another scheme", "https://pair?p=" + p, Kind::ignored},
        {"no URI", "::::", Kind::ignored},
        {"empty", "", Kind::ignored},
    };
    for (const Case &c : cases)
        EXPECT_EQ(readPairingLink(c.link).kind, c.kind) << c.why;

    const PairingLinkResult valid = readPairingLink("halvestra://pair?p=" + p);
    ASSERT_TRUE(valid.payload.has_value());
    EXPECT_EQ(valid.payload->number, "101");
    // The fixture's address has no path, so the "/api" shows that the payload holds the normalised
    // address.
    EXPECT_EQ(valid.payload->apiUrl, "https://pbx.example.com/api");
}

TEST(PairingLink, OverLongTextsAreNotParsed)
{
    const QString p = encoded(validCode);
    // Fills a link up to exactly `length` characters with an extra parameter, which a valid link
    // may have. The start must be shorter than that: here it is 205 characters, 208 with "&x=", so
    // 3888 letters bring it to 4096.
    auto ofLength = [](QString start, qsizetype length) -> QString {
        start += QStringLiteral("&x=");
        return start + QString(length - start.size(), u'a');
    };
    for (const QString &start :
         {QString("halvestra://pair?p=" + p), QString("HALVESTRA://Pair?p=" + p)}) {
        EXPECT_EQ(readPairingLink(ofLength(start, 4096)).kind, Kind::valid);
        // The limit of 4096 is inclusive. One character more is malformed even though the code
        // inside is valid, and the capitals show that an over-long link is still recognised
        // whatever its case.
        EXPECT_EQ(readPairingLink(ofLength(start, 4097)).kind, Kind::malformed);
    }
    // An over-long link to somewhere else stays ignored, so length alone does not lead to a
    // rejection.
    EXPECT_EQ(readPairingLink(ofLength("https://example.com/?p=" + p, 4097)).kind, Kind::ignored);
    // White space around does not count.
    EXPECT_EQ(readPairingLink("  " + ofLength("halvestra://pair?p=" + p, 4096) + "  ").kind,
              Kind::valid);
}
