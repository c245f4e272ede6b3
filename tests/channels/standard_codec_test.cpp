/*
 * Pins the byte format of channel messages: a tag byte, then a little-endian number, a size with
 * its contents, or nothing for null and the two booleans. One group of tests checks round trips
 * and exact bytes, another the input that decoding and encoding must refuse with a CodecException,
 * and the last one the method calls and results wrapped around such values.
 */
#include "channels/standard_codec.h"

#include <QDateTime>
#include <QVariantList>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <limits>

using namespace halvestra;

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

TEST(StandardCodec, RoundTripsEveryKindOfValue)
{
    const QVariantMap nested{{"list", QVariantList{1, "two", QVariant(), true}},
                             {"map", QVariantMap{{"", false}}}};
    const QVariant cases[] = {
        QVariant(),
        true,
        false,
        0,
        -1,
        std::numeric_limits<int>::max(),
        std::numeric_limits<int>::min(),
        qlonglong(std::numeric_limits<int>::max()) + 1,
        qlonglong(std::numeric_limits<int>::min()) - 1,
        std::numeric_limits<qlonglong>::max(),
        std::numeric_limits<qlonglong>::min(),
        0.0,
        -2.5,
        1e300,
        QString(),
        QString("Zażółć gęślą jaźń ✓ 😀"),
        QVariantList{},
        QVariantMap{},
        QVariant(nested),
    };
    for (const QVariant &value : cases) {
        const QVariant back = codec::decode(codec::encode(value));
        // QVariant compares numbers of different integer types by value, so this does not show
        // which width came back; the next test does.
        EXPECT_EQ(back, value) << value.toString().toStdString();
    }
}

TEST(StandardCodec, IntegersUseTheSmallestOfTheTwoWidths)
{
    EXPECT_EQ(codec::encode(7), hex("0307000000"));
    EXPECT_EQ(codec::encode(qlonglong(7)), hex("0307000000"));
    // 2^40 does not fit in 32 bits, so the tag changes to 04 and the 1 stands in the sixth of
    // eight bytes, lowest first.
    EXPECT_EQ(codec::encode(qlonglong(1) << 40), hex("040000000000010000"));
    EXPECT_EQ(codec::decode(hex("0307000000")).typeId(), QMetaType::Int);
    // A small value in the wide form is still accepted when reading, though encoding would pick
    // the short one.
    EXPECT_EQ(codec::decode(hex("040700000000000000")), QVariant(qlonglong(7)));
    EXPECT_EQ(codec::encode(uint(4000000000u)), hex("0400286bee00000000"));
}

TEST(StandardCodec, IntegerReadersAcceptBothWidthsAndNothingElse)
{
    EXPECT_EQ(codec::integer(codec::decode(codec::encode(5))), 5);
    EXPECT_EQ(codec::integer(codec::decode(codec::encode(qlonglong(1) << 40))), qlonglong(1) << 40);
    EXPECT_EQ(codec::integer(codec::decode(codec::encode(qlonglong(-3)))), -3);
    // QVariant itself could turn true, 2.0 or the text 7 into a number; the reader must not.
    for (const QVariant &other : {QVariant(true), QVariant(2.0), QVariant("7"), QVariant()})
        EXPECT_EQ(codec::integer(other), std::nullopt) << other.toString().toStdString();
}

// Sizes count bytes, not characters: hé has size 3 because é takes two in UTF-8. A size of 200 is
// 72 plus 128, so it is written as c8, with the continuation bit set, and then 01.
TEST(StandardCodec, KnownBytes)
{
    EXPECT_EQ(codec::encode(QVariant()), hex("00"));
    EXPECT_EQ(codec::encode(true), hex("01"));
    EXPECT_EQ(codec::encode(false), hex("02"));
    EXPECT_EQ(codec::encode(QString("hé")), hex("0703"
                                                "68c3a9"));
    EXPECT_EQ(codec::encode(1.0), hex("06000000000000f03f"));
    EXPECT_EQ(codec::encode(QVariantList{true, QVariant()}), hex("0c020100"));
    EXPECT_EQ(codec::encode(QVariantMap{{"a", 1}}), hex("0d01070161"
                                                        "0301000000"));
    // Sizes above 127 take a second byte.
    EXPECT_EQ(codec::encode(QString(200, 'x')).left(3), hex("07c801"));
    EXPECT_EQ(codec::encode(QStringList{"x"}), hex("0c01070178"));
}

TEST(StandardCodec, RejectsMalformedBytesWithAClearError)
{
    // Counts and sizes are held against the bytes that remain: 0c05 promises five items with no
    // byte behind them, and 0705 promises five bytes and brings three.
    const char *cases[] = {
        "",                         // nothing
        "03010000",                 // truncated int32
        "0401",                     // truncated int64
        "0705616263",               // string longer than the message
        "07",                       // missing size
        "0c05",                     // list claims more items than bytes
        "0d01030100000001",         // map key is not a string
        "09",                       // unknown tag
        "0100",                     // bytes after the value
        "07ffffffffffffffffffff01", // size varint too long
    };
    for (const char *c : cases) {
        try {
            codec::decode(hex(c));
            ADD_FAILURE() << "accepted " << c;
        } catch (const CodecException &e) {
            EXPECT_TRUE(QString(e.what()).startsWith("malformed channel message")) << e.what();
        }
    }
}

TEST(StandardCodec, RefusesValuesItCannotCarry)
{
    EXPECT_THROW(codec::encode(QDateTime::currentDateTime()), CodecException);
    EXPECT_THROW(codec::encode(QVariantList{QByteArray("x")}), CodecException);
    // The largest qulonglong lies above what a signed 64-bit number can hold, so it is refused
    // rather than wrapped to -1.
    EXPECT_THROW(codec::encode(std::numeric_limits<qulonglong>::max()), CodecException);
}

TEST(MethodEnvelope, CallsAndTheThreeKindsOfResult)
{
    const MethodCall call{"showNotice", QVariantMap{{"id", "call-1"}, {"silent", true}}};
    const MethodCall back = decodeMethodCall(encodeMethodCall(call));
    EXPECT_EQ(back.method, "showNotice");
    EXPECT_EQ(back.argumentMap().value("id"), "call-1");
    // Arguments that are not a map read as an empty map, so a handler can look up keys without
    // checking the type first.
    EXPECT_TRUE((MethodCall{"x", QVariantList{1}}.argumentMap().isEmpty()));
    EXPECT_TRUE((MethodCall{"x", QVariant()}.argumentMap().isEmpty()));
    EXPECT_THROW(decodeMethodCall(codec::encode(3)), CodecException);

    const MethodResult ok = decodeResult(encodeSuccess(QVariantMap{{"n", 1}}));
    EXPECT_EQ(ok.kind, MethodResult::Kind::success);
    EXPECT_EQ(ok.value.toMap().value("n"), 1);

    const MethodResult failed = decodeResult(encodeError("start", "no feed", QVariantList{1}));
    EXPECT_EQ(failed.kind, MethodResult::Kind::error);
    EXPECT_EQ(failed.code, "start");
    EXPECT_EQ(failed.message, "no feed");
    EXPECT_EQ(failed.details, QVariant(QVariantList{1}));
    // A missing message stays null on the way, distinct from an empty text.
    EXPECT_TRUE(decodeResult(encodeError("c", QString())).message.isNull());

    EXPECT_EQ(decodeResult(QByteArray()).kind, MethodResult::Kind::notImplemented);
    EXPECT_THROW(decodeResult(hex("02")), CodecException);
    // The error code here is the integer 1 where a string is required.
    EXPECT_THROW(decodeResult(hex("01"
                                  "0301000000"
                                  "00"
                                  "00")),
                 CodecException);
}

} // namespace
