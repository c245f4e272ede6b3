#include "l10n/app_localizations.h"

#include "l10n/device_copy.h"
#include "l10n/locale_resolution.h"
#include "l10n/placeholders.h"
#include "l10n/plural_rules.h"

#include <QLocale>
#include <QObject>
#include <QVariant>

#include <stdexcept>

namespace halvestra {

AppLocalizations::AppLocalizations(QString localeName)
    : m_localeName(std::move(localeName))
{}

AppLocalizations::~AppLocalizations() = default;

QLocale AppLocalizations::locale() const
{
    return QLocale(m_localeName);
}

QString AppLocalizations::appTitle() const
{
    return QStringLiteral("Halvestra");
}

QString AppLocalizations::plural(double count, const PluralForms &forms, QStringView size) const
{
    const QString countText = formatPluralCount(count);
    return fillPlaceholders(selectPluralForm(m_localeName, count, forms),
                            {{u"count", countText}, {u"size", size}});
}

namespace {

// The scope keeps only the locale name; the localisation objects themselves live for the run.
constexpr const char *scopeProperty = "halvestraLocalizationScope";

} // namespace

const AppLocalizations &AppLocalizations::of(const QObject *view)
{
    for (const QObject *at = view; at; at = at->parent()) {
        const QVariant scope = at->property(scopeProperty);
        if (scope.isValid())
            return lookupAppLocalizations(scope.toString());
    }
    throw std::logic_error("AppLocalizations::of: the view has no localisation scope above it");
}

void setLocalizationScope(QObject *view, const AppLocalizations &l10n)
{
    view->setProperty(scopeProperty, l10n.localeName());
}

bool isSupportedLocale(QStringView localeName)
{
    const QString code = languageCodeOf(localeName);
    return code == u"en" || code == u"pl";
}

const AppLocalizations &lookupAppLocalizations(QStringView localeName)
{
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

// English

AppLocalizationsEn::AppLocalizationsEn()
    : AppLocalizations(QStringLiteral("en"))
{}

QString AppLocalizationsEn::cancel() const
{
    return QStringLiteral("Cancel");
}

QString AppLocalizationsEn::devicesCount(double count) const
{
    return plural(count, {.one = u"{count} device", .other = u"{count} devices"});
}

QString AppLocalizationsEn::phoneContactNumbers(double count) const
{
    return plural(count, {.one = u"{count} number", .other = u"{count} numbers"});
}

QString AppLocalizationsEn::chatCallMissedCount(double count) const
{
    return plural(count, {.one = u"{count} missed call", .other = u"{count} missed calls"});
}

QString AppLocalizationsEn::desktopAttachChosen(double count, const QString &size) const
{
    return plural(
        count, {.one = u"1 file chosen, {size}", .other = u"{count} files chosen, {size}"}, size);
}

QString AppLocalizationsEn::desktopSearchResults(double count) const
{
    return plural(count, {.one = u"1 result", .other = u"{count} results"});
}

QString AppLocalizationsEn::filesItemsCount(double count) const
{
    return plural(count, {.one = u"{count} item", .other = u"{count} items"});
}

QString AppLocalizationsEn::historyMissedCount(double count) const
{
    return plural(count, {.one = u"{count} missed", .other = u"{count} missed"});
}

QString AppLocalizationsEn::teamPeopleCount(double count) const
{
    return plural(count, {.one = u"{count} person", .other = u"{count} people"});
}

QString AppLocalizationsEn::conferenceRoomLimit(double count) const
{
    return plural(count, {.one = u"Up to {count} person", .other = u"Up to {count} people"});
}

QString AppLocalizationsEn::voicemailUnreadCount(double count) const
{
    return plural(
        count,
        {.zero = u"none not heard", .one = u"{count} not heard", .other = u"{count} not heard"});
}

QString AppLocalizationsEn::phoneIncomingCall() const
{
    return QStringLiteral("Incoming call");
}

QString AppLocalizationsEn::phoneCalling() const
{
    return QStringLiteral("Calling...");
}

QString AppLocalizationsEn::phoneConnecting() const
{
    return QStringLiteral("Connecting...");
}

QString AppLocalizationsEn::phoneErrorRegistrationFailed() const
{
    return QStringLiteral("The PBX did not accept this phone's registration. Retrying.");
}

QString AppLocalizationsEn::phoneErrorConnectionLost() const
{
    return QStringLiteral("The connection to the PBX was lost.");
}

QString AppLocalizationsEn::phoneErrorCallFailed() const
{
    return QStringLiteral("The call could not be set up.");
}

QString AppLocalizationsEn::phoneErrorBusy() const
{
    return QStringLiteral("The number is busy.");
}

QString AppLocalizationsEn::phoneErrorConnectionFailed() const
{
    return QStringLiteral("Could not connect to the PBX.");
}

QString AppLocalizationsEn::phoneErrorProvisioningFailed() const
{
    return QStringLiteral(
        "The phone could not be prepared. Check that you have a number assigned.");
}

QString AppLocalizationsEn::phoneErrorSessionExpired() const
{
    return QStringLiteral("The phone session expired. Turn the phone on again.");
}

QString AppLocalizationsEn::phoneErrorRenewalFailed() const
{
    return QStringLiteral("The phone session could not be renewed. Retrying.");
}

QString AppLocalizationsEn::phoneErrorMediaLost() const
{
    return QStringLiteral("The call ended because the audio was lost. You can call again.");
}

QString AppLocalizationsEn::phoneErrorWakeCallLost() const
{
    return QStringLiteral("The call could not be answered: no connection to the PBX.");
}

QString AppLocalizationsEn::phoneErrorPbxUnreachable() const
{
    return QStringLiteral(
        "No connection to the PBX. Check the internet, the phone will reconnect by itself.");
}

// Polish

AppLocalizationsPl::AppLocalizationsPl()
    : AppLocalizations(QStringLiteral("pl"))
{}

QString AppLocalizationsPl::cancel() const
{
    return QStringLiteral("Anuluj");
}

QString AppLocalizationsPl::devicesCount(double count) const
{
    return plural(count, {.one = u"{count} urządzenie",
                          .few = u"{count} urządzenia",
                          .many = u"{count} urządzeń",
                          .other = u"{count} urządzenia"});
}

QString AppLocalizationsPl::phoneContactNumbers(double count) const
{
    return plural(count, {.one = u"{count} numer",
                          .few = u"{count} numery",
                          .many = u"{count} numerów",
                          .other = u"{count} numeru"});
}

QString AppLocalizationsPl::chatCallMissedCount(double count) const
{
    return plural(count, {.one = u"{count} nieodebrane połączenie",
                          .few = u"{count} nieodebrane połączenia",
                          .many = u"{count} nieodebranych połączeń",
                          .other = u"{count} nieodebranego połączenia"});
}

QString AppLocalizationsPl::desktopAttachChosen(double count, const QString &size) const
{
    // No own form for "many": it takes the other form.
    return plural(count,
                  {.one = u"Wybrano 1 plik, {size}",
                   .few = u"Wybrano {count} pliki, {size}",
                   .other = u"Wybrano {count} plików, {size}"},
                  size);
}

QString AppLocalizationsPl::desktopSearchResults(double count) const
{
    return plural(count, {.one = u"1 wynik",
                          .few = u"{count} wyniki",
                          .many = u"{count} wyników",
                          .other = u"{count} wyniku"});
}

QString AppLocalizationsPl::filesItemsCount(double count) const
{
    return plural(count, {.one = u"{count} element",
                          .few = u"{count} elementy",
                          .many = u"{count} elementów",
                          .other = u"{count} elementu"});
}

QString AppLocalizationsPl::historyMissedCount(double count) const
{
    return plural(count, {.one = u"{count} nieodebrane",
                          .few = u"{count} nieodebrane",
                          .many = u"{count} nieodebranych",
                          .other = u"{count} nieodebranego"});
}

QString AppLocalizationsPl::teamPeopleCount(double count) const
{
    return plural(count, {.one = u"{count} osoba",
                          .few = u"{count} osoby",
                          .many = u"{count} osób",
                          .other = u"{count} osoby"});
}

QString AppLocalizationsPl::conferenceRoomLimit(double count) const
{
    return plural(count, {.one = u"Do {count} osoby",
                          .few = u"Do {count} osób",
                          .many = u"Do {count} osób",
                          .other = u"Do {count} osoby"});
}

QString AppLocalizationsPl::voicemailUnreadCount(double count) const
{
    // No own form for "many": it takes the other form.
    return plural(count, {.zero = u"brak nieodsłuchanych",
                          .one = u"{count} nieodsłuchana",
                          .few = u"{count} nieodsłuchane",
                          .other = u"{count} nieodsłuchanych"});
}

QString AppLocalizationsPl::phoneIncomingCall() const
{
    return QStringLiteral("Połączenie przychodzące");
}

QString AppLocalizationsPl::phoneCalling() const
{
    return QStringLiteral("Dzwonienie...");
}

QString AppLocalizationsPl::phoneConnecting() const
{
    return QStringLiteral("Łączenie...");
}

QString AppLocalizationsPl::phoneErrorRegistrationFailed() const
{
    return QStringLiteral("Centrala nie przyjęła rejestracji telefonu. Trwa ponawianie.");
}

QString AppLocalizationsPl::phoneErrorConnectionLost() const
{
    return QStringLiteral("Utracono połączenie z centralą.");
}

QString AppLocalizationsPl::phoneErrorCallFailed() const
{
    return QStringLiteral("Nie udało się zestawić rozmowy.");
}

QString AppLocalizationsPl::phoneErrorBusy() const
{
    return QStringLiteral("Numer jest zajęty.");
}

QString AppLocalizationsPl::phoneErrorConnectionFailed() const
{
    return QStringLiteral("Nie udało się połączyć z centralą.");
}

QString AppLocalizationsPl::phoneErrorProvisioningFailed() const
{
    return QStringLiteral(
        "Nie udało się przygotować telefonu. Sprawdź, czy masz przypisany numer.");
}

QString AppLocalizationsPl::phoneErrorSessionExpired() const
{
    return QStringLiteral("Sesja telefonu wygasła. Włącz telefon ponownie.");
}

QString AppLocalizationsPl::phoneErrorRenewalFailed() const
{
    return QStringLiteral("Nie udało się odnowić sesji telefonu. Trwa ponawianie.");
}

QString AppLocalizationsPl::phoneErrorMediaLost() const
{
    return QStringLiteral(
        "Rozmowa została przerwana przez utratę dźwięku. Możesz zadzwonić ponownie.");
}

QString AppLocalizationsPl::phoneErrorWakeCallLost() const
{
    return QStringLiteral("Nie udało się odebrać połączenia: brak łączności z centralą.");
}

QString AppLocalizationsPl::phoneErrorPbxUnreachable() const
{
    return QStringLiteral("Brak połączenia z centralą. Sprawdź internet, telefon połączy się sam.");
}

} // namespace halvestra
