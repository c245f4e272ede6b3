/*
 * Checks the path from a chosen language and the system's preferred ones to a set of texts.
 * Resolution reduces locale names to a language code and settles on "en" or "pl"; the lookup turns
 * such a code into a shared object; widgets then find theirs through the nearest scope above them
 * or the application's scope. Resolution falls back to Polish for unknown languages, while the
 * lookup throws for them, so a raw locale name has to be resolved first.
 */
#include "l10n/app_localizations.h"
#include "l10n/locale_resolution.h"

#include <QLocale>
#include <QWidget>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace halvestra;

namespace {

struct ResolutionCase
{
    std::optional<QString> chosen;
    QStringList system;
    const char *expected;
};

TEST(LocaleResolution, ChoiceThenSystemListThenPolish)
{
    // The order of the system list decides: "de", "pl", "en" gives "pl" because "de" is skipped
    // and "pl" comes before "en". Upper case and an encoding suffix do not get in the way.
    const ResolutionCase cases[] = {
        // No choice: the first supported preferred language, Polish when none is.
        {std::nullopt, {QStringLiteral("fr-FR")}, "pl"},
        {std::nullopt, {QStringLiteral("fr-FR"), QStringLiteral("en-US")}, "en"},
        {std::nullopt, {QStringLiteral("en-GB")}, "en"},
        {std::nullopt, {QStringLiteral("pl-PL"), QStringLiteral("en-US")}, "pl"},
        {std::nullopt, {QStringLiteral("de"), QStringLiteral("pl"), QStringLiteral("en")}, "pl"},
        {std::nullopt, {QStringLiteral("en_US.UTF-8")}, "en"},
        {std::nullopt, {QStringLiteral("zh-Hant-TW"), QStringLiteral("EN")}, "en"},
        {std::nullopt, {}, "pl"},
        // A choice wins over every system language; an unsupported choice gives Polish.
        {QStringLiteral("en"), {QStringLiteral("pl-PL")}, "en"},
        {QStringLiteral("pl"), {QStringLiteral("en-US")}, "pl"},
        {QStringLiteral("de"), {QStringLiteral("en-US")}, "pl"},
        {QStringLiteral("en-AU"), {}, "en"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(resolveLanguage(c.chosen, c.system), QLatin1String(c.expected))
            << "chosen " << c.chosen.value_or(QStringLiteral("(none)")).toStdString() << ", system "
            << c.system.join(u',').toStdString();
    }
}

TEST(LocaleResolution, OutsideViewsOnlyThePrimarySystemLocaleCounts)
{
    EXPECT_EQ(resolveLanguageOutsideViews(std::nullopt, u"en_GB"), u"en");
    EXPECT_EQ(resolveLanguageOutsideViews(std::nullopt, u"pl_PL"), u"pl");
    EXPECT_EQ(resolveLanguageOutsideViews(std::nullopt, u"fr_FR"), u"pl");
    EXPECT_EQ(resolveLanguageOutsideViews(std::nullopt, u"C"), u"pl");
    EXPECT_EQ(resolveLanguageOutsideViews(QStringLiteral("en"), u"pl_PL"), u"en");
    // An unsupported choice still counts as a choice: the English system locale is not consulted
    // and the answer is Polish.
    EXPECT_EQ(resolveLanguageOutsideViews(QStringLiteral("xx"), u"en_US"), u"pl");
}

TEST(LocaleResolution, LanguageCodeIgnoresRegionScriptAndEncoding)
{
    EXPECT_EQ(languageCodeOf(u"en-GB"), u"en");
    EXPECT_EQ(languageCodeOf(u"pl_PL.UTF-8"), u"pl");
    EXPECT_EQ(languageCodeOf(u"sr-Latn-RS"), u"sr");
    EXPECT_EQ(languageCodeOf(u"EN"), u"en");
    EXPECT_EQ(languageCodeOf(u"de@euro"), u"de");
    // Empty input gives an empty code and no error; it is the lookup that rejects it.
    EXPECT_EQ(languageCodeOf(u""), u"");
}

TEST(Localizations, LookupByLanguageCodeOnly)
{
    const auto &en = lookupAppLocalizations(u"en-GB");
    const auto &pl = lookupAppLocalizations(u"pl_PL");
    EXPECT_EQ(en.localeName(), u"en");
    EXPECT_EQ(pl.localeName(), u"pl");
    // The locale name alone would not show that the texts come from the right class, so the
    // concrete type is checked too.
    EXPECT_NE(dynamic_cast<const AppLocalizationsEn *>(&en), nullptr);
    EXPECT_NE(dynamic_cast<const AppLocalizationsPl *>(&pl), nullptr);
    // The same object each time: they are immutable and live for the run.
    EXPECT_EQ(&lookupAppLocalizations(u"en"), &en);
    EXPECT_THROW(lookupAppLocalizations(u"fr"), std::invalid_argument);
    EXPECT_THROW(lookupAppLocalizations(u""), std::invalid_argument);
    EXPECT_TRUE(isSupportedLocale(u"en-US"));
    EXPECT_FALSE(isSupportedLocale(u"de-DE"));
}

TEST(Localizations, ViewsFindTheNearestScope)
{
    // Parents are declared before their children. Locals are destroyed in reverse order, so each
    // child leaves its parent first and the parent never deletes an object on the stack.
    QWidget root;
    QWidget page(&root);
    QWidget label(&page);
    // Throws only while no application scope is set, so a test that sets one has to clear it
    // again.
    EXPECT_THROW(AppLocalizations::of(&label), std::logic_error);

    setLocalizationScope(&root, lookupAppLocalizations(u"pl"));
    EXPECT_EQ(AppLocalizations::of(&label).localeName(), u"pl");
    // A nearer scope wins; switching the root's language reaches views below it.
    setLocalizationScope(&page, lookupAppLocalizations(u"en"));
    // The search goes upward from the label and meets the page before the root. The root lies
    // above the page, so it keeps "pl".
    EXPECT_EQ(AppLocalizations::of(&label).localeName(), u"en");
    EXPECT_EQ(AppLocalizations::of(&root).localeName(), u"pl");
    setLocalizationScope(&root, lookupAppLocalizations(u"en"));
    EXPECT_EQ(AppLocalizations::of(&root).cancel(), u"Cancel");
}

TEST(Localizations, ViewsOutsideEveryScopeTakeTheApplications)
{
    QWidget window;
    QWidget root(&window);
    setLocalizationScope(&root, lookupAppLocalizations(u"en"));
    // Beside the root view in its window, like the overlay's dialogs, and a window of its own.
    QWidget dialog(&window);
    QWidget content(&dialog);
    QWidget own;
    // The parents of content are dialog and window. The scope sits on root, a sibling of dialog,
    // and is not found from here.
    EXPECT_THROW(AppLocalizations::of(&content), std::logic_error);

    setApplicationLocalizationScope(&lookupAppLocalizations(u"pl"));
    EXPECT_EQ(AppLocalizations::of(&content).localeName(), u"pl");
    EXPECT_EQ(AppLocalizations::of(&own).localeName(), u"pl");
    // A scope above the view still wins.
    EXPECT_EQ(AppLocalizations::of(&root).localeName(), u"en");

    // The application scope is not tied to a widget and would outlast this test, so it is cleared;
    // the lookup then throws as before.
    setApplicationLocalizationScope(nullptr);
    EXPECT_THROW(AppLocalizations::of(&own), std::logic_error);
}

TEST(Localizations, FixedTextsAndLocaleFormats)
{
    const auto &en = lookupAppLocalizations(u"en");
    const auto &pl = lookupAppLocalizations(u"pl");
    EXPECT_EQ(en.appTitle(), u"Halvestra");
    EXPECT_EQ(pl.appTitle(), u"Halvestra");
    EXPECT_EQ(en.cancel(), u"Cancel");
    EXPECT_EQ(pl.cancel(), u"Anuluj");
    // Numbers and dates go through the active language's QLocale.
    EXPECT_EQ(pl.locale().language(), QLocale::Polish);
    EXPECT_EQ(en.locale().language(), QLocale::English);
    EXPECT_EQ(pl.locale().toString(1.5, 'f', 1), u"1,5");
    EXPECT_EQ(en.locale().toString(1.5, 'f', 1), u"1.5");
}

} // namespace
