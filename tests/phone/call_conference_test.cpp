/*
 * Checks how a conference code is made from random bytes, first with scripted bytes whose digits
 * are known, then with the secure source, where only the form can be checked.
 */
#include "features/phone/call_conference.h"

#include <QList>

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

RandomByteSource scripted(QList<quint8> bytes)
{
    // Throws once the script runs out, so a draw too many fails the test.
    return [bytes, next = qsizetype(0)]() mutable {
        if (next >= bytes.size())
            throw std::out_of_range("more bytes drawn than scripted");
        return bytes.at(next++);
    };
}

} // namespace

TEST(AdHocConferenceCode, DigitsFromScriptedBytes)
{
    // A digit is the byte modulo 10, so 249 gives 9. Each script is used up to its last byte: in
    // the third, six bytes are dropped and 240 and 199 end the code with 0 and 9.
    const struct
    {
        QList<quint8> bytes;
        QString code;
    } cases[] = {
        {{0, 1, 2, 3, 4, 5}, QStringLiteral("012345")},
        {{10, 21, 32, 43, 54, 249}, QStringLiteral("012349")},
        // 250 to 255 would make 0 to 5 more likely than 6 to 9: they are drawn again.
        {{250, 251, 252, 253, 254, 255, 6, 7, 8, 9, 240, 199}, QStringLiteral("678909")},
        {{255, 9, 255, 99, 255, 199, 255, 249, 255, 9, 255, 99}, QStringLiteral("999999")},
        {{200, 100, 0, 50, 150, 240}, QStringLiteral("000000")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        EXPECT_EQ(newAdHocConferenceCode(scripted(c.bytes)), c.code);
    }
}

TEST(AdHocConferenceCode, SecureSourceGivesSixDigitsDialledAfterStar88)
{
    const QString code = newAdHocConferenceCode(secureRandomByte);
    ASSERT_EQ(code.size(), 6);
    for (const QChar digit : code)
        EXPECT_TRUE(digit >= u'0' && digit <= u'9') << code.toStdString();
    // The leading zero has to survive, so the code stays text.
    EXPECT_EQ(adHocConferenceNumber(QStringLiteral("012345")), QStringLiteral("*88012345"));
}
