#include "features/phone/phone_number_format.h"

#include <gtest/gtest.h>

using halvestra::formatPhoneNumber;

namespace {

struct FormatCase
{
    const char16_t *typed;
    const char16_t *shown;
};

void PrintTo(const FormatCase &c, std::ostream *os)
{
    *os << '"' << QString::fromUtf16(c.typed).toStdString() << '"';
}

class PhoneNumberFormat : public ::testing::TestWithParam<FormatCase>
{};

TEST_P(PhoneNumberFormat, GroupsOrKeepsTheNumber)
{
    EXPECT_EQ(formatPhoneNumber(QString::fromUtf16(GetParam().typed)),
              QString::fromUtf16(GetParam().shown));
}

INSTANTIATE_TEST_SUITE_P(
    National, PhoneNumberFormat,
    ::testing::Values(
        // Mobile-style prefixes take three groups of three, the others 2-3-2-2.
        FormatCase{u"501234567", u"501 234 567"}, FormatCase{u"451234567", u"451 234 567"},
        FormatCase{u"881234567", u"881 234 567"}, FormatCase{u"221234567", u"22 123 45 67"},
        FormatCase{u"121234567", u"12 123 45 67"},
        // Separators of any kind are dropped before grouping; the ends are trimmed.
        FormatCase{u"22 123-45-67", u"22 123 45 67"},
        FormatCase{u"(22) 123.45.67", u"22 123 45 67"},
        FormatCase{u"  501-234-567 ", u"501 234 567"},
        FormatCase{u"501\u00a0234\u00a0567", u"501 234 567"},
        // Not nine digits: as typed, only trimmed.
        FormatCase{u"22 123 45 678", u"22 123 45 678"}, FormatCase{u"2212345678", u"2212345678"},
        FormatCase{u"50123456", u"50123456"}));

INSTANTIATE_TEST_SUITE_P(
    International, PhoneNumberFormat,
    ::testing::Values(FormatCase{u"+48501234567", u"+48 501 234 567"},
                      FormatCase{u"+48 22 123 45 67", u"+48 22 123 45 67"},
                      FormatCase{u"0048 22 123 45 67", u"+48 22 123 45 67"},
                      FormatCase{u"+48 (22) 123-45-67", u"+48 22 123 45 67"},
                      FormatCase{u"0048.501.234.567", u"+48 501 234 567"},
                      // More than nine national digits after 48: the generic rule.
                      FormatCase{u"+48 22 123 45 67 89", u"+48 221 234 567 89"},
                      // Fewer than nine: the Polish sizes as far as the digits go.
                      FormatCase{u"+48 22 123 45", u"+48 22 123 45"},
                      FormatCase{u"+48 5", u"+48 5"},
                      // Country code 1 with ten national digits: 3-3-2-2.
                      FormatCase{u"+1 212 555 1234", u"+1 212 555 12 34"},
                      FormatCase{u"00 1 212 555 1234", u"+1 212 555 12 34"},
                      // A leading 7 is a one-digit code.
                      FormatCase{u"+79161234567", u"+7 916 123 45 67"},
                      // 49 with eight national digits: 3-3-2.
                      FormatCase{u"+4930123456", u"+49 301 234 56"},
                      // Three-digit code 380 with nine national digits: 3-3-3.
                      FormatCase{u"+380501234567", u"+380 501 234 567"},
                      FormatCase{u"+44 20 7946 0958", u"+44 207 946 09 58"},
                      // Three or more digits after 00 make it international.
                      FormatCase{u"00123", u"+1 23"}, FormatCase{u"00441", u"+44 1"}));

INSTANTIATE_TEST_SUITE_P(
    CodeOnly, PhoneNumberFormat,
    ::testing::Values(FormatCase{u"+48", u"+48"}, FormatCase{u"+ 48", u"+48"},
                      FormatCase{u"+(48)", u"+48"}, FormatCase{u"+4", u"+4"},
                      FormatCase{u"+380", u"+380"}, FormatCase{u"+1", u"+1"},
                      // "00" with two digits or fewer stays national and is kept as typed.
                      FormatCase{u"0048", u"0048"}, FormatCase{u"00 48", u"00 48"},
                      FormatCase{u"001", u"001"}));

INSTANTIATE_TEST_SUITE_P(
    KeptAsTyped, PhoneNumberFormat,
    ::testing::Values(
        // Extensions and service codes.
        FormatCase{u"101", u"101"}, FormatCase{u" 205 ", u"205"}, FormatCase{u"123456", u"123456"},
        FormatCase{u"*72", u"*72"}, FormatCase{u"*7212", u"*7212"}, FormatCase{u"#31#", u"#31#"},
        // Letters anywhere, also after a plus.
        FormatCase{u"+48 abc 123", u"+48 abc 123"},
        FormatCase{u"  +48 50x 234 567 ", u"+48 50x 234 567"},
        FormatCase{u"sip:101@pbx", u"sip:101@pbx"},
        // A plus only in front; digits of other scripts are not dialable digits.
        FormatCase{u"48+501234567", u"48+501234567"},
        FormatCase{u"\u0665\u0660\u0661\u0662\u0663\u0664\u0665\u0666\u0667",
                   u"\u0665\u0660\u0661\u0662\u0663\u0664\u0665\u0666\u0667"},
        FormatCase{u"", u""}, FormatCase{u"   ", u""}, FormatCase{u"+", u"+"},
        FormatCase{u"-", u"-"}, FormatCase{u"()", u"()"}));

} // namespace
