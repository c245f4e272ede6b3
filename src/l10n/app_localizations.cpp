/*
 * Chooses the text form for a language and finds the localisation that belongs to a view. A scope
 * is a dynamic property holding a locale name, "en" or "pl"; of() climbs the parent chain from the
 * view, falls back to the property on the application object, and hands the name to
 * lookupAppLocalizations, which returns one of two static objects. Those objects then answer
 * through text(), device() and plural(). A scope has to be set on the view, a parent or the
 * application before of() runs, or it throws.
 */
#include "l10n/app_localizations.h"

#include "l10n/locale_resolution.h"
#include "l10n/placeholders.h"

#include <QCoreApplication>
#include <QLocale>
#include <QObject>
#include <QVariant>

#include <stdexcept>

namespace halvestra {

namespace {

QString localeNameOf(Language language)
{
    return language == Language::pl ? QStringLiteral("pl") : QStringLiteral("en");
}

// The scope keeps only the locale name; the localisation objects themselves live for the run.
constexpr const char *scopeProperty = "halvestraLocalizationScope";

} // namespace

AppLocalizations::AppLocalizations(Language language)
    : m_language(language)
    , m_localeName(localeNameOf(language))
{}

AppLocalizations::~AppLocalizations() = default;

AppLocalizationsEn::AppLocalizationsEn()
    : AppLocalizations(Language::en)
{}

AppLocalizationsPl::AppLocalizationsPl()
    : AppLocalizations(Language::pl)
{}

QLocale AppLocalizations::locale() const
{
    return QLocale(m_localeName);
}

QString AppLocalizations::text(const BilingualText &forms) const
{
    return (m_language == Language::pl ? forms.pl : forms.en).toString();
}

QString
AppLocalizations::text(const BilingualText &forms,
                       std::initializer_list<std::pair<QStringView, QStringView>> values) const
{
    return fillPlaceholders(m_language == Language::pl ? forms.pl : forms.en, values);
}

QString AppLocalizations::device(bool desktop, const DeviceText &forms) const
{
    if (desktop)
        return text({.en = forms.computerEn, .pl = forms.computerPl});
    return text({.en = forms.phoneEn, .pl = forms.phonePl});
}

QString AppLocalizations::plural(double count, const BilingualPlural &forms, QStringView size) const
{
    const QString countText = formatPluralCount(count);
    // The language picks the set and the count picks the form within it: for 5 in Polish, forms.pl
    // goes to selectPluralForm, while {count} receives the formatted text, not the double.
    const PluralForms &own = m_language == Language::pl ? forms.pl : forms.en;
    return fillPlaceholders(selectPluralForm(m_localeName, count, own),
                            {{u"count", countText}, {u"size", size}});
}

const AppLocalizations &AppLocalizations::of(const QObject *view)
{
    // Starts at the view itself, so its own scope wins over a parent's; a null view skips the loop
    // and gets the application's scope.
    for (const QObject *at = view; at; at = at->parent()) {
        const QVariant scope = at->property(scopeProperty);
        if (scope.isValid())
            return lookupAppLocalizations(scope.toString());
    }
    // Dialogs, menus and windows of their own stand beside the root view, not below it.
    if (const QCoreApplication *app = QCoreApplication::instance()) {
        const QVariant scope = app->property(scopeProperty);
        if (scope.isValid())
            return lookupAppLocalizations(scope.toString());
    }
    throw std::logic_error("AppLocalizations::of: the view has no localisation scope above it");
}

void setLocalizationScope(QObject *view, const AppLocalizations &l10n)
{
    view->setProperty(scopeProperty, l10n.localeName());
}

void setApplicationLocalizationScope(const AppLocalizations *l10n)
{
    QCoreApplication *app = QCoreApplication::instance();
    // Without an application object there is nowhere to keep the scope, so the call does nothing.
    if (!app)
        return;
    if (l10n)
        setLocalizationScope(app, *l10n);
    else
        app->setProperty(scopeProperty, QVariant());
}

bool isSupportedLocale(QStringView localeName)
{
    const QString code = languageCodeOf(localeName);
    return code == u"en" || code == u"pl";
}

const AppLocalizations &lookupAppLocalizations(QStringView localeName)
{
    // Both objects are built on the first call and keep their addresses, so references handed out
    // earlier stay valid after a language switch.
    static const AppLocalizationsEn english;
    static const AppLocalizationsPl polish;
    const QString code = languageCodeOf(localeName);
    if (code == u"en")
        return english;
    if (code == u"pl")
        return polish;
    throw std::invalid_argument("lookupAppLocalizations: unsupported locale \"" +
                                localeName.toString().toStdString() + "\"");
}

QString localeOf(const QObject *view)
{
    return AppLocalizations::of(view).localeName();
}

} // namespace halvestra
