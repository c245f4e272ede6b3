/*
 * Chooses the grammatical form of a text for a count. selectPluralForm tries the forms for exactly
 * 0 and 1, then asks cldrPluralCategory, and takes the other form when the chosen one is null.
 * formatPluralCount stands apart and writes the number itself.
 */
#include "l10n/plural_rules.h"

#include <cmath>

namespace halvestra {

namespace {

bool isWhole(double count)
{
    // Infinity equals its own floor, so it has to be ruled out first.
    return std::isfinite(count) && std::floor(count) == count;
}

PluralCategory polishCategory(double count)
{
    if (!isWhole(count))
        return PluralCategory::other;
    const double whole = std::fabs(count);
    if (whole == 1)
        return PluralCategory::one;
    const int lastDigit = static_cast<int>(std::fmod(whole, 10.0));
    const int lastTwo = static_cast<int>(std::fmod(whole, 100.0));
    // 22 and 104 are few, while 12 and 112 are many because of their last two digits; 5 and 0 are
    // many too.
    if (lastDigit >= 2 && lastDigit <= 4 && !(lastTwo >= 12 && lastTwo <= 14))
        return PluralCategory::few;
    return PluralCategory::many;
}

} // namespace

PluralCategory cldrPluralCategory(QStringView languageCode, double count)
{
    if (languageCode == u"pl")
        return polishCategory(count);
    return count == 1 ? PluralCategory::one : PluralCategory::other;
}

QStringView selectPluralForm(QStringView languageCode, double count, const PluralForms &forms)
{
    // No language rule here yields the zero category, so a zero form is reached through this test.
    if (count == 0 && !forms.zero.isNull())
        return forms.zero;
    if (count == 1 && !forms.one.isNull())
        return forms.one;
    QStringView chosen;
    switch (cldrPluralCategory(languageCode, count)) {
    case PluralCategory::zero:
        chosen = forms.zero;
        break;
    case PluralCategory::one:
        chosen = forms.one;
        break;
    case PluralCategory::few:
        chosen = forms.few;
        break;
    case PluralCategory::many:
        chosen = forms.many;
        break;
    case PluralCategory::other:
        break;
    }
    return chosen.isNull() ? forms.other : chosen;
}

QString formatPluralCount(double count)
{
    // The bound keeps the cast within the range of qint64; larger values go to the general format
    // below.
    if (isWhole(count) && std::fabs(count) < 9.0e15)
        return QString::number(static_cast<qint64>(count));
    // Shortest text that reads back as the same number, without grouping or exponent for
    // everyday values.
    return QString::number(count, 'g', 15);
}

} // namespace halvestra
