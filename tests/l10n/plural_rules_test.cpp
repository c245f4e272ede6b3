/*
 * Checks the choice of a plural form in two layers: first the category that a count gets in Polish
 * and English, then the texts built from it. Counts are doubles, because a fraction has a form of
 * its own in Polish. The texts are called through pointers to members, so one table row covers
 * both languages. The last tests deal with what lies around the category: explicit zero forms, a
 * second argument and the way the number itself is written.
 */
#include "l10n/app_localizations.h"
#include "l10n/plural_rules.h"

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

struct CategoryCase
{
    double count;
    PluralCategory polish;
};

// In Polish only 1 itself is "one", so 21 and 101 are "many". Whole numbers ending in 2 to 4 are
// "few", except those ending in 12 to 14: 22 and 122 are "few", 12 and 112 are "many". The sign is
// ignored, so -2 is "few" and -12 is "many", and a fraction is "other" whatever its digits.
TEST(PluralRules, PolishCategoriesFollowTheLastDigits)
{
    const CategoryCase cases[] = {
        {0, PluralCategory::many},    {1, PluralCategory::one},     {2, PluralCategory::few},
        {3, PluralCategory::few},     {4, PluralCategory::few},     {5, PluralCategory::many},
        {11, PluralCategory::many},   {12, PluralCategory::many},   {13, PluralCategory::many},
        {14, PluralCategory::many},   {15, PluralCategory::many},   {21, PluralCategory::many},
        {22, PluralCategory::few},    {23, PluralCategory::few},    {24, PluralCategory::few},
        {25, PluralCategory::many},   {101, PluralCategory::many},  {102, PluralCategory::few},
        {111, PluralCategory::many},  {112, PluralCategory::many},  {114, PluralCategory::many},
        {122, PluralCategory::few},   {1001, PluralCategory::many}, {1012, PluralCategory::many},
        {1.5, PluralCategory::other}, {0.5, PluralCategory::other}, {2.25, PluralCategory::other},
        {-2, PluralCategory::few},    {-12, PluralCategory::many},  {-1.5, PluralCategory::other},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(cldrPluralCategory(u"pl", c.count), c.polish) << "count " << c.count;
        // English needs no column in the table: exactly 1 is "one", and 0, 1.5 and 21 are "other".
        const PluralCategory english = c.count == 1 ? PluralCategory::one : PluralCategory::other;
        EXPECT_EQ(cldrPluralCategory(u"en", c.count), english) << "count " << c.count;
    }
}

struct TextCase
{
    double count;
    // UTF-16 literals keep the Polish letters independent of the encoding used for narrow strings.
    const char16_t *english;
    const char16_t *polish;
};

// Calls the same member on both language objects, so a row cannot be checked in one language and
// forgotten in the other. The count is added to the message because the failing line is the same
// for every row.
void expectBoth(const TextCase &c, QString (AppLocalizations::*member)(double) const)
{
    const auto &en = lookupAppLocalizations(u"en");
    const auto &pl = lookupAppLocalizations(u"pl");
    EXPECT_EQ((en.*member)(c.count), QString::fromUtf16(c.english)) << "count " << c.count;
    EXPECT_EQ((pl.*member)(c.count), QString::fromUtf16(c.polish)) << "count " << c.count;
}

TEST(PluralTexts, DevicesAcrossTheCountTable)
{
    // The number is not written in the Polish locale's style: 1.5 keeps its point and 12345 has no
    // group separator. Only the noun changes, so 22 gives "urządzenia" while 12 gives "urządzeń".
    const TextCase cases[] = {
        {0, u"0 devices", u"0 urządzeń"},         {1, u"1 device", u"1 urządzenie"},
        {2, u"2 devices", u"2 urządzenia"},       {4, u"4 devices", u"4 urządzenia"},
        {5, u"5 devices", u"5 urządzeń"},         {12, u"12 devices", u"12 urządzeń"},
        {13, u"13 devices", u"13 urządzeń"},      {14, u"14 devices", u"14 urządzeń"},
        {21, u"21 devices", u"21 urządzeń"},      {22, u"22 devices", u"22 urządzenia"},
        {24, u"24 devices", u"24 urządzenia"},    {25, u"25 devices", u"25 urządzeń"},
        {101, u"101 devices", u"101 urządzeń"},   {112, u"112 devices", u"112 urządzeń"},
        {1.5, u"1.5 devices", u"1.5 urządzenia"}, {12345, u"12345 devices", u"12345 urządzeń"},
    };
    for (const auto &c : cases)
        expectBoth(c, &AppLocalizations::devicesCount);
}

TEST(PluralTexts, EveryCountMemberPicksItsForms)
{
    // One row per member at 1, 2, 5 and a fraction: one, few, many and other in Polish.
    struct MemberCase
    {
        QString (AppLocalizations::*member)(double) const;
        // The names refer to Polish categories and not to fixed counts: "many" is tried with 5,
        // 10, 11, 12 and 0, "few" with 2, 3, 4 and 22. A new row has to use counts that fall into
        // these categories.
        TextCase one, few, many, fraction;
    };
    // Some texts share a form between categories: "Do 3 osób" and "Do 10 osób" look the same
    // although 3 is "few" and 10 is "many".
    const MemberCase members[] = {
        {&AppLocalizations::phoneContactNumbers,
         {1, u"1 number", u"1 numer"},
         {2, u"2 numbers", u"2 numery"},
         {5, u"5 numbers", u"5 numerów"},
         {2.5, u"2.5 numbers", u"2.5 numeru"}},
        {&AppLocalizations::chatCallMissedCount,
         {1, u"1 missed call", u"1 nieodebrane połączenie"},
         {3, u"3 missed calls", u"3 nieodebrane połączenia"},
         {12, u"12 missed calls", u"12 nieodebranych połączeń"},
         {0.5, u"0.5 missed calls", u"0.5 nieodebranego połączenia"}},
        {&AppLocalizations::desktopSearchResults,
         {1, u"1 result", u"1 wynik"},
         {22, u"22 results", u"22 wyniki"},
         {0, u"0 results", u"0 wyników"},
         {1.5, u"1.5 results", u"1.5 wyniku"}},
        {&AppLocalizations::filesItemsCount,
         {1, u"1 item", u"1 element"},
         {4, u"4 items", u"4 elementy"},
         {11, u"11 items", u"11 elementów"},
         {1.5, u"1.5 items", u"1.5 elementu"}},
        {&AppLocalizations::historyMissedCount,
         {1, u"1 missed", u"1 nieodebrane"},
         {2, u"2 missed", u"2 nieodebrane"},
         {5, u"5 missed", u"5 nieodebranych"},
         {1.5, u"1.5 missed", u"1.5 nieodebranego"}},
        {&AppLocalizations::teamPeopleCount,
         {1, u"1 person", u"1 osoba"},
         {2, u"2 people", u"2 osoby"},
         {5, u"5 people", u"5 osób"},
         {1.5, u"1.5 people", u"1.5 osoby"}},
        {&AppLocalizations::conferenceRoomLimit,
         {1, u"Up to 1 person", u"Do 1 osoby"},
         {3, u"Up to 3 people", u"Do 3 osób"},
         {10, u"Up to 10 people", u"Do 10 osób"},
         {2.5, u"Up to 2.5 people", u"Do 2.5 osoby"}},
        // No own Polish "many" form: 5 takes the other form.
        {&AppLocalizations::voicemailUnreadCount,
         {1, u"1 not heard", u"1 nieodsłuchana"},
         {2, u"2 not heard", u"2 nieodsłuchane"},
         {5, u"5 not heard", u"5 nieodsłuchanych"},
         {1.5, u"1.5 not heard", u"1.5 nieodsłuchanych"}},
    };
    for (const auto &m : members) {
        expectBoth(m.one, m.member);
        expectBoth(m.few, m.member);
        expectBoth(m.many, m.member);
        expectBoth(m.fraction, m.member);
    }
}

TEST(PluralTexts, ZeroFormOnlyWhereTheTextHasOne)
{
    // This text has its own words for 0 and shows no digit.
    expectBoth({0, u"none not heard", u"brak nieodsłuchanych"},
               &AppLocalizations::voicemailUnreadCount);
    // Without a zero form 0 goes through the usual rules: "many" in Polish and "other" in English.
    expectBoth({0, u"0 items", u"0 elementów"}, &AppLocalizations::filesItemsCount);
    expectBoth({0, u"0 people", u"0 osób"}, &AppLocalizations::teamPeopleCount);
}

TEST(PluralTexts, AttachChosenCarriesTheSizeAndFallsBackToOther)
{
    const auto &en = lookupAppLocalizations(u"en");
    const auto &pl = lookupAppLocalizations(u"pl");
    // The size arrives as finished text, so its comma stays even in the English sentence; only the
    // count decides the form.
    const QString size = QStringLiteral("1,2 MB");
    EXPECT_EQ(en.desktopAttachChosen(1, size), QStringLiteral("1 file chosen, 1,2 MB"));
    EXPECT_EQ(en.desktopAttachChosen(3, size), QStringLiteral("3 files chosen, 1,2 MB"));
    EXPECT_EQ(pl.desktopAttachChosen(1, size), QStringLiteral("Wybrano 1 plik, 1,2 MB"));
    EXPECT_EQ(pl.desktopAttachChosen(3, size), QStringLiteral("Wybrano 3 pliki, 1,2 MB"));
    EXPECT_EQ(pl.desktopAttachChosen(5, size), QStringLiteral("Wybrano 5 plików, 1,2 MB"));
    // 12 and 22 both end in 2, but 12 belongs to the exception for 12 to 14 and takes "plików",
    // while 22 takes "pliki".
    EXPECT_EQ(pl.desktopAttachChosen(12, size), QStringLiteral("Wybrano 12 plików, 1,2 MB"));
    EXPECT_EQ(pl.desktopAttachChosen(22, size), QStringLiteral("Wybrano 22 pliki, 1,2 MB"));
    // A size text that looks like a placeholder is shown as it is.
    EXPECT_EQ(en.desktopAttachChosen(2, QStringLiteral("{count}")),
              QStringLiteral("2 files chosen, {count}"));
}

TEST(PluralTexts, CountsAreUngroupedDigits)
{
    // A whole number held in a double is written without a decimal part, exponent or grouping,
    // also with seven digits.
    EXPECT_EQ(formatPluralCount(1234567), QStringLiteral("1234567"));
    EXPECT_EQ(formatPluralCount(-3), QStringLiteral("-3"));
    EXPECT_EQ(formatPluralCount(2.5), QStringLiteral("2.5"));
    EXPECT_EQ(lookupAppLocalizations(u"pl").devicesCount(10000), QStringLiteral("10000 urządzeń"));
}

} // namespace
