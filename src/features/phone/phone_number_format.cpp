/*
 * Formats a phone number for reading, in three steps: strip the separators, decide whether the
 * number is international, then group the digits. International numbers lose their "+" or "00",
 * are split into country code and rest, and come back with a "+". The rest is grouped the Polish
 * way for code 48 and generically for other codes. Input that fits no rule returns as typed, only
 * trimmed.
 */
#include "features/phone/phone_number_format.h"

#include <QStringList>

#include <array>
#include <initializer_list>

namespace halvestra {

namespace {

// The two-digit country codes of ITU-T E.164.
constexpr std::array<int, 44> twoDigitCountryCodes = {
    20, 27, 30, 31, 32, 33, 34, 36, 39, 40, 41, 43, 44, 45, 46, 47, 48, 49, 51, 52, 53, 54,
    55, 56, 57, 58, 60, 61, 62, 63, 64, 65, 66, 81, 82, 84, 86, 90, 91, 92, 93, 94, 95, 98};

// Polish prefixes (mobile and non-geographic ranges) written 3-3-3 instead of 2-3-2-2.
constexpr std::array<int, 16> polishThreeThreeThreePrefixes = {45, 50, 51, 53, 57, 60, 64, 66,
                                                               69, 70, 72, 73, 78, 79, 80, 88};

// QChar::isDigit would also accept digits of other scripts, which the arithmetic in
// startsWithListed cannot handle.
bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isSeparator(QChar c)
{
    return c.isSpace() || c == u'-' || c == u'(' || c == u')' || c == u'.';
}

template<std::size_t N>
bool startsWithListed(const QString &digits, const std::array<int, N> &list)
{
    if (digits.size() < 2)
        return false;
    const int firstTwo = (digits[0].unicode() - u'0') * 10 + (digits[1].unicode() - u'0');
    for (int code : list) {
        if (code == firstTwo)
            return true;
    }
    return false;
}

// Cutting "221234567" by {2, 3, 2, 2} gives "22 123 45 67". Shorter input stops early, and digits
// beyond the sizes form one last group.
QString cutBySizes(const QString &digits, std::initializer_list<int> sizes)
{
    QStringList groups;
    qsizetype at = 0;
    for (int size : sizes) {
        if (at >= digits.size())
            break;
        groups << digits.mid(at, size);
        at += size;
    }
    if (at < digits.size())
        groups << digits.mid(at);
    return groups.join(u' ');
}

QString groupGeneric(const QString &digits)
{
    QStringList groups;
    qsizetype at = 0;
    // Stopping at four digits avoids a lone last digit: seven digits become 3-2-2, not 3-3-1, and
    // eight become 3-3-2.
    while (digits.size() - at > 4) {
        groups << digits.mid(at, 3);
        at += 3;
    }
    const qsizetype left = digits.size() - at;
    if (left == 4) {
        groups << digits.mid(at, 2) << digits.mid(at + 2, 2);
    } else if (left > 0) {
        groups << digits.mid(at);
    }
    return groups.join(u' ');
}

QString groupPolish(const QString &digits)
{
    // More than nine digits do not fit the Polish patterns.
    if (digits.size() > 9)
        return groupGeneric(digits);
    if (digits.size() < 2 || startsWithListed(digits, polishThreeThreeThreePrefixes))
        return cutBySizes(digits, {3, 3, 3});
    return cutBySizes(digits, {2, 3, 2, 2});
}

// One digit for codes starting with 1 or 7, two for the listed ones, and three for whatever
// remains.
qsizetype countryCodeLength(const QString &digits)
{
    if (digits.startsWith(u'1') || digits.startsWith(u'7'))
        return 1;
    if (digits.size() == 1)
        return 3;
    if (startsWithListed(digits, twoDigitCountryCodes))
        return 2;
    return 3;
}

} // namespace

QString formatPhoneNumber(const QString &text)
{
    const QString typed = text.trimmed();

    QString digits;
    digits.reserve(typed.size());
    for (QChar c : typed) {
        if (!isSeparator(c))
            digits += c;
    }

    const bool plus = digits.startsWith(u'+');
    // A view into digits, which therefore must stay unchanged while body is in use.
    const QStringView body = plus ? QStringView(digits).sliced(1) : QStringView(digits);
    if (body.isEmpty())
        return typed;
    for (QChar c : body) {
        if (!isAsciiDigit(c))
            return typed;
    }

    QString number;
    if (plus) {
        number = body.toString();
    } else if (digits.startsWith(u"00") && digits.size() > 4) {
        number = digits.mid(2);
    } else {
        // "501234567" becomes "501 234 567", as 50 is a listed prefix.
        return digits.size() == 9 ? groupPolish(digits) : typed;
    }

    const qsizetype codeLength = countryCodeLength(number);
    // Nothing follows the country code yet, as in "+48" or "+4"; this also keeps the cuts below
    // within the string.
    if (codeLength >= number.size())
        return u'+' + number;
    const QString code = number.first(codeLength);
    const QString rest = number.sliced(codeLength);
    return u'+' + code + u' ' + (code == u"48" ? groupPolish(rest) : groupGeneric(rest));
}

} // namespace halvestra
