#include "l10n/desktop_update_texts.h"

#include "l10n/app_localizations.h"
#include "l10n/placeholders.h"

namespace halvestra {

namespace {

QString pick(const AppLocalizations &l10n, const BilingualText &forms)
{
    return (l10n.language() == Language::pl ? forms.pl : forms.en).toString();
}

QString pick(const AppLocalizations &l10n, const BilingualText &forms,
             std::initializer_list<std::pair<QStringView, QStringView>> values)
{
    return fillPlaceholders(l10n.language() == Language::pl ? forms.pl : forms.en, values);
}

} // namespace

QString DesktopUpdateTexts::railLabel() const
{
    return pick(m_l10n, {.en = u"Update", .pl = u"Aktualizuj"});
}

QString DesktopUpdateTexts::versionAvailableTitle(const QString &version) const
{
    return pick(m_l10n,
                {.en = u"Version {version} is available", .pl = u"Dostępna wersja {version}"},
                {{u"version", version}});
}

QString DesktopUpdateTexts::nudgeOfferBody() const
{
    return pick(m_l10n,
                {.en = u"Halvestra restarts once it is downloaded. It takes about a minute.",
                 .pl = u"Po pobraniu Halvestra uruchomi się ponownie. Zajmie to około minuty."});
}

QString DesktopUpdateTexts::later() const
{
    return pick(m_l10n, {.en = u"Later", .pl = u"Później"});
}

QString DesktopUpdateTexts::whatsNewAndUpdate() const
{
    return pick(m_l10n, {.en = u"What's new and update", .pl = u"Co nowego i aktualizuj"});
}

QString DesktopUpdateTexts::restartsIn(int seconds) const
{
    return pick(m_l10n,
                {.en = u"Halvestra restarts in {seconds} s",
                 .pl = u"Halvestra uruchomi się ponownie za {seconds} s"},
                {{u"seconds", QString::number(seconds)}});
}

QString DesktopUpdateTexts::checkedBody(const QString &version) const
{
    return pick(
        m_l10n,
        {.en =
             u"Version {version} is downloaded and checked. If someone calls, the countdown stops.",
         .pl = u"Wersja {version} jest pobrana i sprawdzona. Jeśli ktoś zadzwoni, odliczanie się "
               u"zatrzyma."},
        {{u"version", version}});
}

QString DesktopUpdateTexts::restartNow() const
{
    return pick(m_l10n, {.en = u"Restart now", .pl = u"Uruchom ponownie teraz"});
}

QString DesktopUpdateTexts::youHave(const QString &version) const
{
    return pick(m_l10n, {.en = u"You have version {version}.", .pl = u"Masz wersję {version}."},
                {{u"version", version}});
}

QString DesktopUpdateTexts::downloadSize(const QString &size) const
{
    return pick(m_l10n, {.en = u"Download: {size}.", .pl = u"Pobranie: {size}."},
                {{u"size", size}});
}

QString DesktopUpdateTexts::offerTitle(const QString &version) const
{
    return pick(m_l10n,
                {.en = u"Halvestra {version} update", .pl = u"Aktualizacja Halvestra {version}"},
                {{u"version", version}});
}

QString DesktopUpdateTexts::restartsAfterDownloadTitle() const
{
    return pick(m_l10n, {.en = u"Halvestra restarts as soon as the download finishes.",
                         .pl = u"Halvestra uruchomi się ponownie zaraz po pobraniu."});
}

QString DesktopUpdateTexts::restartsAfterDownloadText() const
{
    return pick(m_l10n,
                {.en = u"For about a minute this computer will not ring. Chats, files and settings "
                       u"stay as they are.",
                 .pl = u"Przez około minutę ten komputer nie będzie dzwonił. Rozmowy, pliki i "
                       u"ustawienia zostają bez zmian."});
}

QString DesktopUpdateTexts::notNow() const
{
    return pick(m_l10n, {.en = u"Not now", .pl = u"Nie teraz"});
}

QString DesktopUpdateTexts::updateAndRestart() const
{
    return pick(m_l10n, {.en = u"Update and restart", .pl = u"Zaktualizuj i uruchom ponownie"});
}

QString DesktopUpdateTexts::afterCallTitle() const
{
    return pick(m_l10n,
                {.en = u"Update after the call", .pl = u"Aktualizacja po zakończeniu rozmowy"});
}

QString DesktopUpdateTexts::afterCallText() const
{
    return pick(m_l10n,
                {.en = u"You are on a call. The version downloads now, and Halvestra restarts only "
                       u"after you hang up.",
                 .pl = u"Trwa rozmowa. Wersja pobierze się teraz, a Halvestra uruchomi się "
                       u"ponownie dopiero, gdy się rozłączysz."});
}

QString DesktopUpdateTexts::afterCallButton() const
{
    return pick(m_l10n, {.en = u"Update after the call", .pl = u"Zaktualizuj po rozmowie"});
}

QString DesktopUpdateTexts::downloadingTitle(const QString &version) const
{
    return pick(m_l10n,
                {.en = u"Downloading Halvestra {version}", .pl = u"Pobieranie Halvestra {version}"},
                {{u"version", version}});
}

QString DesktopUpdateTexts::keepWorking() const
{
    return pick(m_l10n, {.en = u"You can keep working. The restart happens on its own.",
                         .pl = u"Możesz dalej pracować. Restart nastąpi sam."});
}

QString DesktopUpdateTexts::waitingBody(const QString &version) const
{
    return pick(m_l10n,
                {.en = u"Version {version} is downloaded. Halvestra restarts once you hang up.",
                 .pl = u"Wersja {version} jest pobrana. Halvestra uruchomi się ponownie, gdy się "
                       u"rozłączysz."},
                {{u"version", version}});
}

QString DesktopUpdateTexts::close() const
{
    return pick(m_l10n, {.en = u"Close", .pl = u"Zamknij"});
}

QString DesktopUpdateTexts::readyTitle(const QString &version) const
{
    return pick(m_l10n,
                {.en = u"Version {version} is waiting for a restart",
                 .pl = u"Wersja {version} czeka na ponowne uruchomienie"},
                {{u"version", version}});
}

QString DesktopUpdateTexts::restarting() const
{
    return pick(m_l10n, {.en = u"Restarting", .pl = u"Uruchamianie ponownie"});
}

QString DesktopUpdateTexts::installingBody(const QString &version) const
{
    return pick(m_l10n,
                {.en = u"Installing version {version}. Halvestra opens again in a moment.",
                 .pl = u"Instaluję wersję {version}. Halvestra za chwilę się otworzy."},
                {{u"version", version}});
}

QString DesktopUpdateTexts::signatureChecked() const
{
    return pick(m_l10n,
                {.en = u"Update signature checked", .pl = u"Podpis aktualizacji sprawdzony"});
}

QString DesktopUpdateTexts::failedTitle() const
{
    return pick(m_l10n, {.en = u"The update could not be downloaded",
                         .pl = u"Nie udało się pobrać aktualizacji"});
}

QString DesktopUpdateTexts::failedNetworkBody(const QString &appVersion) const
{
    return pick(m_l10n,
                {.en = u"The update server could not be reached. Check the internet and try again. "
                       u"Halvestra keeps running version {appVersion}.",
                 .pl = u"Brak połączenia z serwerem aktualizacji. Sprawdź internet i spróbuj "
                       u"ponownie. Halvestra działa dalej na wersji {appVersion}."},
                {{u"appVersion", appVersion}});
}

QString DesktopUpdateTexts::rejectedTitle() const
{
    return pick(m_l10n, {.en = u"Update rejected", .pl = u"Aktualizacja odrzucona"});
}

QString DesktopUpdateTexts::rejectedBody() const
{
    return pick(
        m_l10n,
        {.en = u"The downloaded file has no valid Halvestra signature, so it was removed and "
               u"nothing was installed. Try later. If it happens again, tell your administrator.",
         .pl = u"Pobrany plik nie ma prawidłowego podpisu Halvestra, więc został usunięty i nic "
               u"nie zainstalowano. Spróbuj później. Jeśli błąd wróci, powiedz administratorowi."});
}

QString DesktopUpdateTexts::failedOtherBody(const QString &appVersion) const
{
    return pick(m_l10n,
                {.en = u"Something stopped the update. Try again. Halvestra keeps running version "
                       u"{appVersion}.",
                 .pl = u"Coś przerwało aktualizację. Spróbuj ponownie. Halvestra działa dalej na "
                       u"wersji {appVersion}."},
                {{u"appVersion", appVersion}});
}

QString DesktopUpdateTexts::generalTitle() const
{
    return pick(m_l10n, {.en = u"App updates", .pl = u"Aktualizacje aplikacji"});
}

QString DesktopUpdateTexts::generalBody() const
{
    return pick(m_l10n,
                {.en = u"Halvestra checks for new versions itself and asks before downloading "
                       u"anything. It restarts after the download, never during a call.",
                 .pl = u"Halvestra sam sprawdza nowe wersje i pyta, zanim cokolwiek pobierze. Po "
                       u"pobraniu uruchamia się ponownie, nigdy w trakcie rozmowy."});
}

QString DesktopUpdateTexts::whatsNew() const
{
    return pick(m_l10n, {.en = u"What's new", .pl = u"Co nowego"});
}

QString DesktopUpdateTexts::fixesAndImprovements() const
{
    return pick(m_l10n, {.en = u"Fixes and improvements.", .pl = u"Poprawki i ulepszenia."});
}

QString DesktopUpdateTexts::progressOf(const QString &received, const QString &total) const
{
    return pick(m_l10n, {.en = u"{received} of {total}", .pl = u"{received} z {total}"},
                {{u"received", received}, {u"total", total}});
}

QString DesktopUpdateTexts::appVersion(const QString &version) const
{
    return pick(m_l10n, {.en = u"Version {version}", .pl = u"Wersja {version}"},
                {{u"version", version}});
}

QString DesktopUpdateTexts::checking() const
{
    return pick(m_l10n, {.en = u"Checking...", .pl = u"Sprawdzanie..."});
}

QString DesktopUpdateTexts::latestCheckedAt(const QString &time) const
{
    return pick(m_l10n,
                {.en = u"You have the latest version. Checked at {time}.",
                 .pl = u"Masz najnowszą wersję. Sprawdzono o {time}."},
                {{u"time", time}});
}

QString DesktopUpdateTexts::checkFailed() const
{
    return pick(m_l10n, {.en = u"Could not check. Try again later.",
                         .pl = u"Nie udało się sprawdzić. Spróbuj ponownie później."});
}

QString DesktopUpdateTexts::versionAvailableLine(const QString &version) const
{
    return pick(m_l10n,
                {.en = u"Version {version} is available.", .pl = u"Dostępna wersja {version}."},
                {{u"version", version}});
}

QString DesktopUpdateTexts::update() const
{
    return pick(m_l10n, {.en = u"Update", .pl = u"Zaktualizuj"});
}

QString DesktopUpdateTexts::checkForUpdates() const
{
    return pick(m_l10n, {.en = u"Check for updates", .pl = u"Sprawdź aktualizacje"});
}

} // namespace halvestra
