/*
 * Supplies the English and Polish wording for updating the application, from the offer through
 * download, countdown and restart to the messages for failure. Nothing here downloads, checks or
 * restarts: the caller follows the update and asks for the text of the current stage. A running
 * call splits the path, with one set of texts for an immediate restart and another for a restart
 * after hanging up. Versions, sizes and times come in as ready text, and text() puts them into the
 * wording.
 */
#include "l10n/app_localizations.h"

namespace halvestra {

// English is the same as in updateButton(), but the Polish verb forms differ, so the two methods
// can't be merged without changing the Polish text.
QString AppLocalizations::updateRailLabel() const
{
    return text({.en = u"Update", .pl = u"Aktualizuj"});
}

// Has no full stop because it is a title. updateVersionAvailableLine() is the same statement as a
// sentence and ends with one.
QString AppLocalizations::updateVersionAvailableTitle(const QString &version) const
{
    return text({.en = u"Version {version} is available", .pl = u"Dostępna wersja {version}"},
                {{u"version", version}});
}

// The estimate of about a minute is repeated in updateRestartsAfterDownloadText(); if it changes,
// both have to change.
QString AppLocalizations::updateNudgeOfferBody() const
{
    return text({.en = u"Halvestra restarts once it is downloaded. It takes about a minute.",
                 .pl = u"Po pobraniu Halvestra uruchomi się ponownie. Zajmie to około minuty."});
}

QString AppLocalizations::updateLater() const
{
    return text({.en = u"Later", .pl = u"Później"});
}

QString AppLocalizations::updateWhatsNewAndUpdate() const
{
    return text({.en = u"What's new and update", .pl = u"Co nowego i aktualizuj"});
}

// The unit "s" is the same for 1, 2 and 5 in both languages, so text() is enough and plural()
// isn't needed. The number is printed as given, which means a countdown that runs past zero would
// show "-1 s" unless the caller stops it.
QString AppLocalizations::updateRestartsIn(int seconds) const
{
    return text({.en = u"Halvestra restarts in {seconds} s",
                 .pl = u"Halvestra uruchomi się ponownie za {seconds} s"},
                {{u"seconds", QString::number(seconds)}});
}

// Goes with the countdown of updateRestartsIn(). It promises that an incoming call stops the
// countdown, which the code that runs the timer has to keep.
QString AppLocalizations::updateCheckedBody(const QString &version) const
{
    return text(
        {.en =
             u"Version {version} is downloaded and checked. If someone calls, the countdown stops.",
         .pl = u"Wersja {version} jest pobrana i sprawdzona. Jeśli ktoś zadzwoni, odliczanie się "
               u"zatrzyma."},
        {{u"version", version}});
}

QString AppLocalizations::updateRestartNow() const
{
    return text({.en = u"Restart now", .pl = u"Uruchom ponownie teraz"});
}

QString AppLocalizations::updateYouHave(const QString &version) const
{
    return text({.en = u"You have version {version}.", .pl = u"Masz wersję {version}."},
                {{u"version", version}});
}

// Expects the size with its unit, since none is added: "48 MB" gives "Download: 48 MB."
QString AppLocalizations::updateDownloadSize(const QString &size) const
{
    return text({.en = u"Download: {size}.", .pl = u"Pobranie: {size}."}, {{u"size", size}});
}

QString AppLocalizations::updateOfferTitle(const QString &version) const
{
    return text({.en = u"Halvestra {version} update", .pl = u"Aktualizacja Halvestra {version}"},
                {{u"version", version}});
}

QString AppLocalizations::updateRestartsAfterDownloadTitle() const
{
    return text({.en = u"Halvestra restarts as soon as the download finishes.",
                 .pl = u"Halvestra uruchomi się ponownie zaraz po pobraniu."});
}

// Warns of the one real effect of the restart, that the computer can't ring for a while, and says
// what stays unchanged.
QString AppLocalizations::updateRestartsAfterDownloadText() const
{
    return text({.en = u"For about a minute this computer will not ring. Chats, files and settings "
                       u"stay as they are.",
                 .pl = u"Przez około minutę ten komputer nie będzie dzwonił. Rozmowy, pliki i "
                       u"ustawienia zostają bez zmian."});
}

QString AppLocalizations::updateNotNow() const
{
    return text({.en = u"Not now", .pl = u"Nie teraz"});
}

QString AppLocalizations::updateAndRestart() const
{
    return text({.en = u"Update and restart", .pl = u"Zaktualizuj i uruchom ponownie"});
}

// The English title equals the label in updateAfterCallButton(). Polish tells them apart, with a
// noun for the title and a command for the button, so both methods are needed.
QString AppLocalizations::updateAfterCallTitle() const
{
    return text({.en = u"Update after the call", .pl = u"Aktualizacja po zakończeniu rozmowy"});
}

// For an offer made during a call: the download starts at once and only the restart waits. Once
// the download is done, updateWaitingBody() takes over with the same promise.
QString AppLocalizations::updateAfterCallText() const
{
    return text({.en = u"You are on a call. The version downloads now, and Halvestra restarts only "
                       u"after you hang up.",
                 .pl = u"Trwa rozmowa. Wersja pobierze się teraz, a Halvestra uruchomi się "
                       u"ponownie dopiero, gdy się rozłączysz."});
}

QString AppLocalizations::updateAfterCallButton() const
{
    return text({.en = u"Update after the call", .pl = u"Zaktualizuj po rozmowie"});
}

QString AppLocalizations::updateDownloadingTitle(const QString &version) const
{
    return text({.en = u"Downloading Halvestra {version}", .pl = u"Pobieranie Halvestra {version}"},
                {{u"version", version}});
}

QString AppLocalizations::updateKeepWorking() const
{
    return text({.en = u"You can keep working. The restart happens on its own.",
                 .pl = u"Możesz dalej pracować. Restart nastąpi sam."});
}

QString AppLocalizations::updateWaitingBody(const QString &version) const
{
    return text({.en = u"Version {version} is downloaded. Halvestra restarts once you hang up.",
                 .pl = u"Wersja {version} jest pobrana. Halvestra uruchomi się ponownie, gdy się "
                       u"rozłączysz."},
                {{u"version", version}});
}

QString AppLocalizations::updateClose() const
{
    return text({.en = u"Close", .pl = u"Zamknij"});
}

// The version is already downloaded at this stage and only the restart is outstanding, in contrast
// to updateVersionAvailableTitle(), where nothing has been fetched yet.
QString AppLocalizations::updateReadyTitle(const QString &version) const
{
    return text({.en = u"Version {version} is waiting for a restart",
                 .pl = u"Wersja {version} czeka na ponowne uruchomienie"},
                {{u"version", version}});
}

QString AppLocalizations::updateRestarting() const
{
    return text({.en = u"Restarting", .pl = u"Uruchamianie ponownie"});
}

// Shown for the last moment before the application closes, so it tells the user that it will open
// again without any action.
QString AppLocalizations::updateInstallingBody(const QString &version) const
{
    return text({.en = u"Installing version {version}. Halvestra opens again in a moment.",
                 .pl = u"Instaluję wersję {version}. Halvestra za chwilę się otworzy."},
                {{u"version", version}});
}

// Returns the wording and verifies nothing. The statement is true only if the caller shows it
// after the signature check has passed.
QString AppLocalizations::updateSignatureChecked() const
{
    return text({.en = u"Update signature checked", .pl = u"Podpis aktualizacji sprawdzony"});
}

QString AppLocalizations::updateFailedTitle() const
{
    return text(
        {.en = u"The update could not be downloaded", .pl = u"Nie udało się pobrać aktualizacji"});
}

// Takes the version that is running now, not the one that failed to arrive: the message is meant
// to assure the user that the application still works.
QString AppLocalizations::updateFailedNetworkBody(const QString &appVersion) const
{
    return text({.en = u"The update server could not be reached. Check the internet and try again. "
                       u"Halvestra keeps running version {appVersion}.",
                 .pl = u"Brak połączenia z serwerem aktualizacji. Sprawdź internet i spróbuj "
                       u"ponownie. Halvestra działa dalej na wersji {appVersion}."},
                {{u"appVersion", appVersion}});
}

QString AppLocalizations::updateRejectedTitle() const
{
    return text({.en = u"Update rejected", .pl = u"Aktualizacja odrzucona"});
}

// Says that the file was removed and nothing was installed, so both have to be true before this is
// shown. It has its own title in updateRejectedTitle(), because here the download worked and the
// signature was the problem.
QString AppLocalizations::updateRejectedBody() const
{
    return text(
        {.en = u"The downloaded file has no valid Halvestra signature, so it was removed and "
               u"nothing was installed. Try later. If it happens again, tell your administrator.",
         .pl = u"Pobrany plik nie ma prawidłowego podpisu Halvestra, więc został usunięty i nic "
               u"nie zainstalowano. Spróbuj później. Jeśli błąd wróci, powiedz administratorowi."});
}

// The general case for causes other than the network and the signature. It ends with the same
// assurance as updateFailedNetworkBody() and also needs the running version.
QString AppLocalizations::updateFailedOtherBody(const QString &appVersion) const
{
    return text({.en = u"Something stopped the update. Try again. Halvestra keeps running version "
                       u"{appVersion}.",
                 .pl = u"Coś przerwało aktualizację. Spróbuj ponownie. Halvestra działa dalej na "
                       u"wersji {appVersion}."},
                {{u"appVersion", appVersion}});
}

QString AppLocalizations::updateGeneralTitle() const
{
    return text({.en = u"App updates", .pl = u"Aktualizacje aplikacji"});
}

// Sums up the rules of the whole update path: it asks before downloading and doesn't restart
// during a call. The texts for the offer and for an update during a call rely on the same rules,
// so a change in behaviour affects all of them.
QString AppLocalizations::updateGeneralBody() const
{
    return text({.en = u"Halvestra checks for new versions itself and asks before downloading "
                       u"anything. It restarts after the download, never during a call.",
                 .pl = u"Halvestra sam sprawdza nowe wersje i pyta, zanim cokolwiek pobierze. Po "
                       u"pobraniu uruchamia się ponownie, nigdy w trakcie rozmowy."});
}

QString AppLocalizations::updateWhatsNew() const
{
    return text({.en = u"What's new", .pl = u"Co nowego"});
}

// General words for a version that comes without notes of its own, so that the part under
// updateWhatsNew() isn't empty.
QString AppLocalizations::updateFixesAndImprovements() const
{
    return text({.en = u"Fixes and improvements.", .pl = u"Poprawki i ulepszenia."});
}

// Both amounts need their units, as in "12 MB of 48 MB". The order of the pairs doesn't matter for
// the reader, since the names in braces decide where each value goes.
QString AppLocalizations::updateProgressOf(const QString &received, const QString &total) const
{
    return text({.en = u"{received} of {total}", .pl = u"{received} z {total}"},
                {{u"received", received}, {u"total", total}});
}

QString AppLocalizations::updateAppVersion(const QString &version) const
{
    return text({.en = u"Version {version}", .pl = u"Wersja {version}"}, {{u"version", version}});
}

QString AppLocalizations::updateChecking() const
{
    return text({.en = u"Checking...", .pl = u"Sprawdzanie..."});
}

// The time is inserted as it comes, so "14:05" gives "Checked at 14:05." It carries no date, and a
// check from an earlier day would look like one from today.
QString AppLocalizations::updateLatestCheckedAt(const QString &time) const
{
    return text({.en = u"You have the latest version. Checked at {time}.",
                 .pl = u"Masz najnowszą wersję. Sprawdzono o {time}."},
                {{u"time", time}});
}

// Means that the check itself failed, so it is unknown whether a newer version exists. It must not
// be swapped with updateLatestCheckedAt(), which claims that there is none.
QString AppLocalizations::updateCheckFailed() const
{
    return text({.en = u"Could not check. Try again later.",
                 .pl = u"Nie udało się sprawdzić. Spróbuj ponownie później."});
}

QString AppLocalizations::updateVersionAvailableLine(const QString &version) const
{
    return text({.en = u"Version {version} is available.", .pl = u"Dostępna wersja {version}."},
                {{u"version", version}});
}

QString AppLocalizations::updateButton() const
{
    return text({.en = u"Update", .pl = u"Zaktualizuj"});
}

QString AppLocalizations::updateCheckButton() const
{
    return text({.en = u"Check for updates", .pl = u"Sprawdź aktualizacje"});
}

} // namespace halvestra
