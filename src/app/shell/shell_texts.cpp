/*
 * Keeps one complete set of interface texts per language and hands out a reference to the set that
 * fits the locale. Both sets are built on the first call and live until the program ends, so
 * callers may keep the reference.
 */
#include "app/shell/shell_texts.h"

#include "l10n/app_localizations.h"

namespace halvestra {

const ShellTexts &ShellTexts::of(const AppLocalizations &l10n)
{
    // The values fill the struct by position, so their order must match the field order in the
    // header. Swapping two, or dropping the last, still compiles and shows up only as a wrong or
    // empty text.
    static const ShellTexts en{
        QStringLiteral("Chat"),
        QStringLiteral("Calls"),
        QStringLiteral("Contacts"),
        QStringLiteral("Files"),
        QStringLiteral("Account"),
        QStringLiteral("History"),
        QStringLiteral("Keypad"),
        QStringLiteral("Conferences"),
        QStringLiteral("Voicemail"),
        QStringLiteral("Queues"),
        QStringLiteral("New conversation"),
        QStringLiteral("Ready for calls"),
        QStringLiteral("Ready for calls, number {number}"),
        QStringLiteral("Connecting to the PBX..."),
        QStringLiteral("Phone is off"),
        QStringLiteral("Connected"),
        QStringLiteral("You can take calls while the app is open."),
        QStringLiteral("Retry"),
    };
    static const ShellTexts pl{
        QStringLiteral("Czat"),
        QStringLiteral("Połączenia"),
        QStringLiteral("Kontakty"),
        QStringLiteral("Pliki"),
        QStringLiteral("Konto"),
        QStringLiteral("Historia"),
        QStringLiteral("Klawiatura"),
        QStringLiteral("Konferencje"),
        QStringLiteral("Poczta"),
        QStringLiteral("Kolejki"),
        QStringLiteral("Nowa rozmowa"),
        QStringLiteral("Gotowy do rozmów"),
        QStringLiteral("Gotowy do rozmów, numer {number}"),
        QStringLiteral("Łączenie z centralą..."),
        QStringLiteral("Telefon wyłączony"),
        QStringLiteral("Połączono"),
        QStringLiteral("Odbieranie działa, gdy aplikacja jest otwarta."),
        QStringLiteral("Ponów"),
    };
    // Only the exact name "pl" picks Polish; "pl_PL" or "de" gets English.
    return l10n.localeName() == u"pl" ? pl : en;
}

} // namespace halvestra
