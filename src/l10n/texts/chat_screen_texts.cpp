/*
 * Supplies the English and Polish wording for a conversation screen: lost access, empty and failed
 * message lists, the details panel and the thread panel. Each method hands both languages to
 * text(), or to plural() where the wording depends on a number, and returns the resulting QString.
 * Values such as a person's name travel as pairs of placeholder name and value, so the name in the
 * pair must equal the one in braces in both languages. Designated initializers must follow
 * declaration order, which is why .en stands before .pl throughout.
 */
#include "l10n/app_localizations.h"

namespace halvestra {

QString AppLocalizations::chatConversationGone() const
{
    return text({.en = u"This conversation is gone", .pl = u"Tej rozmowy już nie ma"});
}

QString AppLocalizations::chatConversationGoneBody() const
{
    // Adjacent literals are joined with nothing between them, so the space before each closing
    // quote is what keeps the words apart. chatErrorNotFound carries the same sentences in its own
    // copy; a change of wording here does not reach it.
    return text({.en = u"You no longer have access to this conversation. It may have been closed, "
                       u"or you were removed from the group.",
                 .pl = u"Nie masz już dostępu do tej rozmowy. Mogła zostać zamknięta albo "
                       u"usunięto Cię z grupy."});
}

QString AppLocalizations::chatBackToConversations() const
{
    return text({.en = u"Back to conversations", .pl = u"Wróć do rozmów"});
}

QString AppLocalizations::chatMessagesOffline() const
{
    return text({.en = u"No connection to the PBX. Messages will appear when it returns.",
                 .pl = u"Brak połączenia z centralą. Wiadomości pojawią się, gdy połączenie "
                       u"wróci."});
}

QString AppLocalizations::chatMessagesFailed() const
{
    return text(
        {.en = u"Could not read the messages.", .pl = u"Nie udało się odczytać wiadomości."});
}

QString AppLocalizations::chatConversationStarts() const
{
    return text({.en = u"The conversation starts here", .pl = u"Tu zacznie się rozmowa"});
}

QString AppLocalizations::chatFirstMessageToGroup() const
{
    return text({.en = u"Write the first message to the group.",
                 .pl = u"Napisz pierwszą wiadomość do grupy."});
}

QString AppLocalizations::chatFirstMessageTo(const QString &name) const
{
    // With the name Reception the English reads "Write the first message to Reception." The colon
    // after "do" in Polish lets the name stand in its base form; without it the grammar would call
    // for an inflected name.
    return text({.en = u"Write the first message to {name}.",
                 .pl = u"Napisz pierwszą wiadomość do: {name}."},
                {{u"name", name}});
}

QString AppLocalizations::chatPeerDeparted() const
{
    return text({.en = u"This person no longer works at the company. The history stays, but you "
                       u"can no longer write here.",
                 .pl = u"Ta osoba nie pracuje już w firmie. Historia rozmowy zostaje, ale nie "
                       u"można już pisać."});
}

QString AppLocalizations::chatAccountInactive() const
{
    return text({.en = u"Account inactive", .pl = u"Konto nieaktywne"});
}

QString AppLocalizations::chatCallPerson(const QString &name) const
{
    return text({.en = u"Call {name}", .pl = u"Zadzwoń do: {name}"}, {{u"name", name}});
}

QString AppLocalizations::chatConversationDetails() const
{
    return text({.en = u"Conversation details", .pl = u"Szczegóły rozmowy"});
}

QString AppLocalizations::chatAvailableCount(double count) const
{
    // English needs no distinction, as "available" does not inflect. Polish does: 1 dostępna, 3
    // dostępne, 5 dostępnych, and dostępnej after a fraction. No argument list is passed, so
    // filling {count} is left to plural().
    return plural(count, {.en = {.one = u"{count} available", .other = u"{count} available"},
                          .pl = {.one = u"{count} dostępna",
                                 .few = u"{count} dostępne",
                                 .many = u"{count} dostępnych",
                                 .other = u"{count} dostępnej"}});
}

QString AppLocalizations::chatGroupFiles() const
{
    return text({.en = u"Group files", .pl = u"Pliki grupy"});
}

QString AppLocalizations::chatHidePanel() const
{
    return text({.en = u"Hide panel", .pl = u"Ukryj panel"});
}

QString AppLocalizations::chatShowDetailsPanel() const
{
    return text({.en = u"Show details panel", .pl = u"Pokaż panel szczegółów"});
}

QString AppLocalizations::chatThread() const
{
    return text({.en = u"Thread", .pl = u"Wątek"});
}

QString AppLocalizations::chatCloseThread() const
{
    return text({.en = u"Close thread", .pl = u"Zamknij wątek"});
}

QString AppLocalizations::chatThreadUnavailable() const
{
    return text({.en = u"Thread unavailable", .pl = u"Wątek jest niedostępny"});
}

QString AppLocalizations::chatThreadFailed() const
{
    return text({.en = u"The thread could not be loaded. Check the connection to the PBX and try "
                       u"again.",
                 .pl = u"Nie udało się wczytać wątku. Sprawdź połączenie z centralą i spróbuj "
                       u"ponownie."});
}

QString AppLocalizations::chatThreadEmpty() const
{
    return text({.en = u"Nobody has replied yet. Write the first reply below.",
                 .pl = u"Nikt jeszcze nie odpowiedział. Napisz pierwszą odpowiedź poniżej."});
}

// Takes a qint64, while another overload takes a double and words the result differently. An int
// argument converts equally well to both and makes the call ambiguous, so callers need a value of
// the exact type.
QString AppLocalizations::chatThreadReplies(qint64 count) const
{
    // Zero has its own wording here; without this branch it would read "0 replies".
    if (count == 0)
        return text({.en = u"No replies", .pl = u"Brak odpowiedzi"});
    if (count == 1)
        return text({.en = u"1 reply", .pl = u"1 odpowiedź"});
    // Two forms are enough after the special cases, because Polish uses "odpowiedzi" for 2 as well
    // as for 5. QString::number adds no digit grouping, so 1200 gives "1200 replies".
    return text({.en = u"{n} replies", .pl = u"{n} odpowiedzi"}, {{u"n", QString::number(count)}});
}

} // namespace halvestra
