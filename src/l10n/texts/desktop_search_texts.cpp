/*
 * Supplies the English and Polish wording for the command list, the keyboard shortcut overview,
 * the search and the call history. The methods return labels only: they run no command and bind no
 * key, so the caller has to pair each label with its action. Most are fixed texts; the few at the
 * end take a number, a name or a call type and pass it to text() under the name used in braces.
 */
#include "l10n/app_localizations.h"

namespace halvestra {

QString AppLocalizations::desktopCommandSearch() const
{
    return text({.en = u"Search everywhere", .pl = u"Szukaj wszędzie"});
}

QString AppLocalizations::desktopCommandNewConversation() const
{
    return text({.en = u"New conversation", .pl = u"Nowa rozmowa"});
}

QString AppLocalizations::desktopCommandOpenChat() const
{
    return text({.en = u"Chat", .pl = u"Czat"});
}

QString AppLocalizations::desktopCommandOpenCalls() const
{
    return text({.en = u"Calls", .pl = u"Połączenia"});
}

QString AppLocalizations::desktopCommandOpenContacts() const
{
    return text({.en = u"Contacts", .pl = u"Kontakty"});
}

QString AppLocalizations::desktopCommandOpenFiles() const
{
    return text({.en = u"Files", .pl = u"Pliki"});
}

QString AppLocalizations::desktopCommandSettings() const
{
    return text({.en = u"Settings", .pl = u"Ustawienia"});
}

QString AppLocalizations::desktopCommandShortcutList() const
{
    return text({.en = u"Keyboard shortcuts", .pl = u"Skróty klawiszowe"});
}

QString AppLocalizations::desktopCommandDial() const
{
    return text({.en = u"Dial a number", .pl = u"Wybierz numer"});
}

QString AppLocalizations::desktopCommandAnswer() const
{
    return text({.en = u"Answer", .pl = u"Odbierz"});
}

// One label covers two actions: declining a call that is still ringing and ending one that is
// running. The caller picks between them by the state of the call.
QString AppLocalizations::desktopCommandEndCall() const
{
    return text({.en = u"Decline or end", .pl = u"Odrzuć albo zakończ"});
}

QString AppLocalizations::desktopCommandMute() const
{
    return text({.en = u"Mute the microphone", .pl = u"Wycisz mikrofon"});
}

// Also a label for a toggle, so it doesn't have to change with the state of the call, unlike the
// separate desktopDockHold() and desktopDockResume().
QString AppLocalizations::desktopCommandHold() const
{
    return text({.en = u"Hold or resume", .pl = u"Zawieś albo wznów"});
}

QString AppLocalizations::desktopShortcutSend() const
{
    return text({.en = u"Send the message", .pl = u"Wyślij wiadomość"});
}

QString AppLocalizations::desktopShortcutNewLine() const
{
    return text({.en = u"New line", .pl = u"Nowa linia"});
}

QString AppLocalizations::desktopShortcutGroupGeneral() const
{
    return text({.en = u"General", .pl = u"Ogólne"});
}

// Has the same words as desktopCommandOpenCalls(), but heads a group of shortcuts instead of
// naming a command. Rewording one leaves the other as it was.
QString AppLocalizations::desktopShortcutGroupCalls() const
{
    return text({.en = u"Calls", .pl = u"Połączenia"});
}

QString AppLocalizations::desktopShortcutGroupChat() const
{
    return text({.en = u"Chat", .pl = u"Czat"});
}

// An unfinished sentence on purpose: the keys are expected to follow it, so the word order in both
// languages leaves them at the end.
QString AppLocalizations::desktopShortcutsOpenWith() const
{
    return text({.en = u"Open them any time with", .pl = u"Otworzysz je zawsze skrótem"});
}

QString AppLocalizations::desktopShortcutsClose() const
{
    return text({.en = u"Close", .pl = u"Zamknij"});
}

QString AppLocalizations::desktopShortcutsFooter() const
{
    // Each language is split over two literals that the compiler joins as they are. The space
    // before the closing quote has to stay, or two words run together.
    return text({.en = u"Shortcuts work while the Halvestra window is active. The list is also in "
                       u"the settings.",
                 .pl = u"Skróty działają, gdy okno Halvestra jest aktywne. Listę znajdziesz też w "
                       u"ustawieniach."});
}

QString AppLocalizations::desktopShortcutsOpenSettings() const
{
    return text({.en = u"Open the settings", .pl = u"Otwórz ustawienia"});
}

QString AppLocalizations::desktopSearchHint() const
{
    return text({.en = u"Search conversations and people", .pl = u"Szukaj rozmów i osób"});
}

QString AppLocalizations::desktopSearchNothing() const
{
    return text({.en = u"Nothing found. Try another name or number.",
                 .pl = u"Nic nie znaleziono. Spróbuj innej nazwy albo numeru."});
}

QString AppLocalizations::desktopSearchConversations() const
{
    return text({.en = u"Conversations", .pl = u"Rozmowy"});
}

QString AppLocalizations::desktopSearchPeople() const
{
    return text({.en = u"People", .pl = u"Osoby"});
}

QString AppLocalizations::desktopSearchOpenConversation() const
{
    return text({.en = u"Open the conversation", .pl = u"Otwórz rozmowę"});
}

// In lower case, like desktopSearchOpen(), as a short word to set beside a key.
// desktopSearchKeysLabel() says the same in one full sentence, so a change of keys affects all of
// these texts.
QString AppLocalizations::desktopSearchChoose() const
{
    return text({.en = u"choose", .pl = u"wybierz"});
}

QString AppLocalizations::desktopSearchOpen() const
{
    return text({.en = u"open", .pl = u"otwórz"});
}

// Tells the user what is searched: their own conversations and the people in the company. It has
// to be reworded if the search covers more or less than that.
QString AppLocalizations::desktopSearchScope() const
{
    return text({.en = u"Searching your conversations and people in the company",
                 .pl = u"Szukamy w Twoich rozmowach i wśród osób z firmy"});
}

QString AppLocalizations::desktopSearchKeysLabel() const
{
    return text({.en = u"Arrows choose, Enter opens, Esc closes",
                 .pl = u"Strzałki wybierają, Enter otwiera, Esc zamyka"});
}

QString AppLocalizations::desktopHistoryTitle() const
{
    return text({.en = u"History", .pl = u"Historia"});
}

QString AppLocalizations::desktopHistorySearchHint() const
{
    return text({.en = u"Search a number or person", .pl = u"Szukaj numeru lub osoby"});
}

// Speaks of a history that has no calls yet. A search without a match is a different case, for
// which desktopSearchNothing() has the fitting words.
QString AppLocalizations::desktopHistoryEmptyBody() const
{
    return text({.en = u"Calls of this number will show up here.",
                 .pl = u"Połączenia z tego numeru pojawią się tutaj."});
}

QString AppLocalizations::desktopHistoryWho() const
{
    return text({.en = u"Who", .pl = u"Kto"});
}

QString AppLocalizations::desktopHistoryNumber() const
{
    return text({.en = u"Number", .pl = u"Numer"});
}

QString AppLocalizations::desktopHistoryType() const
{
    return text({.en = u"Type", .pl = u"Rodzaj"});
}

QString AppLocalizations::desktopHistoryTime() const
{
    return text({.en = u"Time", .pl = u"Godzina"});
}

// The Polish word means the length of the call here, while the time of day in desktopHistoryTime()
// is "Godzina". English "Time" and Polish "Czas" are therefore not a pair.
QString AppLocalizations::desktopHistoryLength() const
{
    return text({.en = u"Length", .pl = u"Czas"});
}

QString AppLocalizations::desktopSearchCall(const QString &number) const
{
    return text({.en = u"Call, {number}", .pl = u"Zadzwoń, {number}"}, {{u"number", number}});
}

// The colon after "do" lets the name stay in its basic form. Without it Polish would need the
// genitive, which can't be made from a name passed in as text.
QString AppLocalizations::desktopHistoryCallName(const QString &name) const
{
    return text({.en = u"Call {name}", .pl = u"Zadzwoń do: {name}"}, {{u"name", name}});
}

// The kind has to arrive already translated, since it is inserted as it is. The Polish adjective
// is neuter to agree with "połączenie", so a kind built on a noun of another gender would read
// wrong.
QString AppLocalizations::desktopHistoryInternal(const QString &kind) const
{
    return text({.en = u"{kind}, internal", .pl = u"{kind}, wewnętrzne"}, {{u"kind", kind}});
}

} // namespace halvestra
