#pragma once

#include <QString>
#include <QStringView>

namespace halvestra {

enum class PluralCategory { zero, one, few, many, other };

// The CLDR cardinal category of a count: Polish knows one, few, many (whole numbers) and other
// (fractions); English, and any language we have no rule for, only one and other.
PluralCategory cldrPluralCategory(QStringView languageCode, double count);

// The forms one text defines; a null view means the text has no such form.
struct PluralForms
{
    QStringView zero = {};
    QStringView one = {};
    QStringView few = {};
    QStringView many = {};
    QStringView other = {};
};

// A zero form wins for 0, a one form for exactly 1, otherwise the language's category; a
// category the text lacks falls back to its other form.
QStringView selectPluralForm(QStringView languageCode, double count, const PluralForms &forms);

// Counts are shown as plain digits, never grouped ("12345", "2.5").
QString formatPluralCount(double count);

} // namespace halvestra
