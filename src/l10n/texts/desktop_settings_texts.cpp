/*
 * Supplies the wording for a settings screen in English and Polish: section names, switches,
 * explanations and notes. Each method passes both versions to text() and returns the QString it
 * gives back, so no method here picks the language itself. That QString is a finished value, so a
 * caller holding one has to call the method again to get the other language. Values known only at
 * run time enter as name and value pairs that fill {placeholders}. A few methods also take a
 * HostSystem, because the place where the app lives on screen and the words for logging in differ
 * between systems.
 */
#include "l10n/app_localizations.h"
#include "l10n/host_system.h"

namespace halvestra {

QString AppLocalizations::settingsSections() const
{
    // The Polish letters sit directly in UTF-16 literals, so the compiler has to read the source
    // as UTF-8. With another source encoding, "ustawień" would come out garbled at run time.
    return text({.en = u"Settings sections", .pl = u"Sekcje ustawień"});
}

QString AppLocalizations::settingsAccount() const
{
    return text({.en = u"Account", .pl = u"Konto"});
}

QString AppLocalizations::settingsSound() const
{
    return text({.en = u"Sound and devices", .pl = u"Dźwięk i urządzenia"});
}

QString AppLocalizations::settingsNotifications() const
{
    return text({.en = u"Notifications", .pl = u"Powiadomienia"});
}

QString AppLocalizations::settingsShortcuts() const
{
    return text({.en = u"Keyboard shortcuts", .pl = u"Skróty klawiszowe"});
}

QString AppLocalizations::settingsGeneral() const
{
    return text({.en = u"General", .pl = u"Ogólne"});
}

QString AppLocalizations::settingsSoundLead() const
{
    return text({.en = u"Changes apply at once, also during a call.",
                 .pl = u"Zmiany działają od razu, także w trwającej rozmowie."});
}

QString AppLocalizations::settingsRingtone() const
{
    return text({.en = u"Ringtone", .pl = u"Dzwonek"});
}

QString AppLocalizations::settingsRingTitle() const
{
    return text({.en = u"The ring plays on the system speaker",
                 .pl = u"Dzwonek gra na głośniku systemowym"});
}

QString AppLocalizations::settingsRingBody() const
{
    return text({.en = u"You hear it even when the headset lies on the desk.",
                 .pl = u"Usłyszysz go także wtedy, gdy słuchawki leżą na biurku."});
}

QString AppLocalizations::settingsPlayTestSound() const
{
    return text({.en = u"Play a test sound", .pl = u"Odtwórz dźwięk próbny"});
}

QString AppLocalizations::settingsMicrophoneNote() const
{
    // Adjacent literals are joined by the compiler with nothing between them. The space that ends
    // the first half is what keeps "revoke it" and "Cofniesz go" as separate words, so keep it
    // when rewrapping the lines.
    return text({.en = u"The system grants microphone access at the first call. You can revoke "
                       u"it in the system privacy settings.",
                 .pl = u"Dostęp do mikrofonu system przyznaje przy pierwszej rozmowie. Cofniesz "
                       u"go w ustawieniach prywatności systemu."});
}

// The time goes into the sentence as the caller formatted it. "17:30" gives "Do not disturb until
// 17:30", with no parsing or check for a past time here.
QString AppLocalizations::settingsQuietUntil(const QString &time) const
{
    // The key "time" has to match the name in braces in both languages. Renaming it means changing
    // three places together: the English text, the Polish text and the pair.
    return text({.en = u"Do not disturb until {time}", .pl = u"Nie przeszkadzać do {time}"},
                {{u"time", time}});
}

QString AppLocalizations::settingsQuietOff() const
{
    return text({.en = u"Do not disturb is off", .pl = u"Nie przeszkadzać jest wyłączone"});
}

// This wording needs a number to show, since the sentence is built around it: "204" gives "Chat is
// quiet. Calls to number 204 still ring." settingsQuietExplained() says much the same with "your
// number" and takes no argument.
QString AppLocalizations::settingsQuietOn(const QString &number) const
{
    return text({.en = u"Chat is quiet. Calls to number {number} still ring.",
                 .pl = u"Czat jest cichy. Połączenia na numer {number} dzwonią dalej."},
                {{u"number", number}});
}

QString AppLocalizations::settingsQuietExplained() const
{
    return text({.en = u"Silences chat on this computer. Calls to your number keep ringing.",
                 .pl = u"Wycisza czat na tym komputerze. Połączenia na Twój numer dzwonią dalej."});
}

QString AppLocalizations::settingsForOneHour() const
{
    return text({.en = u"For 1 hour", .pl = u"Na 1 godzinę"});
}

// The hour is part of the text, not a parameter. Whatever computes the end of the quiet period has
// to use 8:00 on the next day, or the label and the behaviour drift apart. The same holds for the
// one hour in settingsForOneHour().
QString AppLocalizations::settingsUntilTomorrow() const
{
    return text({.en = u"Until tomorrow, 8:00", .pl = u"Do jutra, 8:00"});
}

QString AppLocalizations::settingsTurnOffNow() const
{
    return text({.en = u"Turn off now", .pl = u"Wyłącz teraz"});
}

QString AppLocalizations::settingsDeclineWhenQuiet() const
{
    return text({.en = u"Decline calls on this computer while do not disturb is on",
                 .pl = u"W trybie nie przeszkadzać odrzucaj połączenia na tym komputerze"});
}

// Limits the promise of settingsDeclineWhenQuiet() to this computer: the decline must not end the
// call for the desk phone or the phone app, which are said to keep ringing.
QString AppLocalizations::settingsDeclineWhenQuietBody() const
{
    return text({.en = u"The desk phone and the phone app keep ringing.",
                 .pl = u"Telefon biurkowy i aplikacja w telefonie dalej dzwonią."});
}

QString AppLocalizations::settingsChat() const
{
    return text({.en = u"Chat", .pl = u"Czat"});
}

QString AppLocalizations::settingsChatSound() const
{
    return text({.en = u"Sound for new messages", .pl = u"Dźwięk nowej wiadomości"});
}

QString AppLocalizations::settingsCalls() const
{
    return text({.en = u"Calls", .pl = u"Połączenia"});
}

QString AppLocalizations::settingsIncomingOnTop() const
{
    return text({.en = u"Show incoming calls above other windows",
                 .pl = u"Pokazuj połączenie przychodzące nad innymi oknami"});
}

QString AppLocalizations::settingsIncomingOnTopBody() const
{
    // The buttons are quoted by their labels, Answer and Decline, or Odbierz and Odrzuć. If the
    // labels in the incoming call window change, this sentence has to follow in both languages.
    return text({.en = u"A small window with Answer and Decline, also when Halvestra is in the "
                       u"background.",
                 .pl = u"Małe okno z przyciskami Odbierz i Odrzuć, także gdy Halvestra jest w "
                       u"tle."});
}

QString AppLocalizations::settingsMiniWindow() const
{
    return text(
        {.en = u"Show the mini window during a call", .pl = u"Pokazuj mini okno podczas rozmowy"});
}

QString AppLocalizations::settingsMiniWindowBody() const
{
    return text({.en = u"When you switch to another application. It stays on top.",
                 .pl = u"Gdy przejdziesz do innej aplikacji. Zostaje na wierzchu."});
}

QString AppLocalizations::settingsRingsTitle() const
{
    return text({.en = u"This computer rings while Halvestra runs",
                 .pl = u"Ten komputer dzwoni, dopóki Halvestra działa"});
}

// Builds the text in two steps: first a localized phrase for where the app stays visible, then a
// sentence that takes this phrase as {where}. With linuxDesktop and "204" the English result is
// "Also in the background, in the notification area. Once you quit Halvestra, calls to 204 ring
// only on the other devices."
QString AppLocalizations::settingsRingsBody(HostSystem system,
                                            const std::optional<QString> &number) const
{
    // Despite its name, the flag is true for Windows as well as macOS, since it only rules out
    // linuxDesktop. That is why the phrase chosen for it names both the menu bar and the
    // notification area.
    const bool mac = system != HostSystem::linuxDesktop;
    // The phrase carries its own preposition because Polish needs "na" for the menu bar but "w"
    // for the tray. With the preposition in the outer sentence, one template could not serve both
    // cases.
    const QString where = mac ? text({.en = u"in the menu bar or the notification area",
                                      .pl = u"na pasku menu lub w zasobniku"})
                              : text({.en = u"in the notification area", .pl = u"w zasobniku"});
    // Tests whether a number is present, not whether it has any characters. An optional holding an
    // empty string still takes this branch and leaves a gap in the sentence, so a caller without a
    // number should pass std::nullopt. The dereference below relies on this check.
    if (number)
        return text({.en = u"Also in the background, {where}. Once you quit Halvestra, calls to "
                           u"{number} ring only on the other devices.",
                     .pl = u"Także w tle, {where}. Gdy zakończysz Halvestra, połączenia na numer "
                           u"{number} odbierają tylko inne urządzenia."},
                    {{u"where", where}, {u"number", *number}});
    // Without a number the sentence speaks of "the other devices of the number", so no {number}
    // placeholder is left unfilled.
    return text({.en = u"Also in the background, {where}. Once you quit Halvestra, only the other "
                       u"devices of the number ring.",
                 .pl = u"Także w tle, {where}. Gdy zakończysz Halvestra, połączenia odbierają "
                       u"tylko inne urządzenia numeru."},
                {{u"where", where}});
}

QString AppLocalizations::settingsStartup() const
{
    return text({.en = u"Startup", .pl = u"Uruchamianie"});
}

// Names the system where there is a name to show. English also changes the term, "login" for macOS
// and "sign-in" for Windows, while the Polish sentence differs only in the system name.
QString AppLocalizations::settingsOpenAtLogin(HostSystem system) const
{
    switch (system) {
    case HostSystem::macos:
        return text({.en = u"Open at login to macOS", .pl = u"Uruchamiaj po zalogowaniu do macOS"});
    case HostSystem::windows:
        return text(
            {.en = u"Open at sign-in to Windows", .pl = u"Uruchamiaj po zalogowaniu do Windows"});
    // Listed without a default label so that compilers with switch warnings enabled can point out
    // a HostSystem value added later but not handled here.
    case HostSystem::linuxDesktop:
        break;
    }
    // Reached for linuxDesktop, which gets the neutral wording. It also gives the function a
    // result for a value that matches none of the cases.
    return text({.en = u"Open at login", .pl = u"Uruchamiaj po zalogowaniu"});
}

// Only macOS is singled out. Windows and Linux share the second text, which says that the app
// starts in the notification area.
QString AppLocalizations::settingsOpenAtLoginBody(HostSystem system) const
{
    if (system == HostSystem::macos)
        return text({.en = u"Halvestra starts with the system and takes calls right away.",
                     .pl = u"Halvestra startuje razem z systemem i od razu odbiera połączenia."});
    return text({.en = u"Halvestra starts in the notification area and takes calls right away.",
                 .pl = u"Halvestra startuje w zasobniku i od razu odbiera połączenia."});
}

// Each variant is a full sentence rather than a shared one with an inserted place, unlike
// settingsRingsBody(). A change of wording therefore has to be made in both branches.
QString AppLocalizations::settingsKeepInBackground(HostSystem system) const
{
    if (system == HostSystem::macos)
        return text({.en = u"Keep Halvestra in the menu bar when the window closes",
                     .pl = u"Po zamknięciu okna zostaw Halvestra na pasku menu"});
    return text({.en = u"Keep Halvestra in the notification area when the window closes",
                 .pl = u"Po zamknięciu okna zostaw Halvestra w zasobniku"});
}

// Quotes the quit command by its label, the same words that trayQuit() returns: "Quit Halvestra"
// and "Zakończ Halvestra". Change the two together, or the hint points to a command the user
// cannot find.
QString AppLocalizations::settingsKeepInBackgroundBody() const
{
    return text({.en = u"The computer keeps ringing. Quit Halvestra closes it completely.",
                 .pl = u"Komputer dalej dzwoni. Całkiem zamkniesz go poleceniem Zakończ "
                       u"Halvestra."});
}

QString AppLocalizations::settingsAppearance() const
{
    return text({.en = u"Appearance and language", .pl = u"Wygląd i język"});
}

QString AppLocalizations::settingsTheme() const
{
    return text({.en = u"Theme", .pl = u"Motyw"});
}

QString AppLocalizations::settingsThemeLight() const
{
    return text({.en = u"Light", .pl = u"Jasny"});
}

QString AppLocalizations::settingsThemeDark() const
{
    return text({.en = u"Dark", .pl = u"Ciemny"});
}

// Polish uses "Jak w systemie" both here and in settingsLanguageSystem(), but English has "System"
// for the theme and "System default" for the language. The two methods cannot be merged without
// changing one of the English labels.
QString AppLocalizations::settingsThemeSystem() const
{
    return text({.en = u"System", .pl = u"Jak w systemie"});
}

QString AppLocalizations::settingsLanguage() const
{
    return text({.en = u"Language", .pl = u"Język"});
}

QString AppLocalizations::settingsLanguageSystem() const
{
    return text({.en = u"System default", .pl = u"Jak w systemie"});
}

QString AppLocalizations::settingsVoicePromptsNote() const
{
    return text({.en = u"The PBX voice prompts are set by the administrator, separately.",
                 .pl = u"Komunikaty głosowe centrali ustawia administrator, osobno."});
}

QString AppLocalizations::settingsUpdates() const
{
    return text({.en = u"App updates", .pl = u"Aktualizacje aplikacji"});
}

// The version string is shown as passed in, so "3.2" gives "Version 3.2". A leading "v" in the
// argument would show up in the text.
QString AppLocalizations::settingsVersion(const QString &version) const
{
    return text({.en = u"Version {version}", .pl = u"Wersja {version}"}, {{u"version", version}});
}

QString AppLocalizations::settingsPrivacy() const
{
    return text({.en = u"Privacy", .pl = u"Prywatność"});
}

QString AppLocalizations::settingsThisComputer() const
{
    return text({.en = u"This computer", .pl = u"Ten komputer"});
}

QString AppLocalizations::settingsNumber() const
{
    return text({.en = u"Number", .pl = u"Numer"});
}

QString AppLocalizations::settingsPbx() const
{
    return text({.en = u"PBX", .pl = u"Centrala"});
}

} // namespace halvestra
