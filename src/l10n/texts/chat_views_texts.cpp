/*
 * Supplies the wording for the parts around a message: the offline notice, reactions, the thread
 * link, the typing line and the forwarded and edited marks. Reaction names are separate texts that
 * can be passed into the add and remove labels, so a label is built in two steps. Counts go
 * through plural(), while names and times go through text() as named placeholders. Several results
 * are fragments in lower case that continue other text, so their capitals and grammar depend on
 * where they are placed.
 */
#include "l10n/app_localizations.h"

namespace halvestra {

QString AppLocalizations::chatOfflineBanner() const
{
    // Speaks about sending, whereas chatMessagesOffline speaks about messages appearing. The
    // promise holds just where unsent messages are kept until the connection returns.
    return text({.en = u"No connection to the PBX. Messages will be sent when it returns.",
                 .pl = u"Brak połączenia z centralą. Wiadomości wyślą się po powrocie."});
}

QString AppLocalizations::chatLinkUnavailableTitle() const
{
    return text({.en = u"Chat and files are unavailable", .pl = u"Czat i pliki są niedostępne"});
}

// Reactions, in the order of the picker.

QString AppLocalizations::chatReactionAgree() const
{
    return text({.en = u"Agree", .pl = u"Zgoda"});
}

QString AppLocalizations::chatReactionDone() const
{
    return text({.en = u"Done", .pl = u"Zrobione"});
}

QString AppLocalizations::chatReactionThanks() const
{
    return text({.en = u"Thanks", .pl = u"Dziękuję"});
}

QString AppLocalizations::chatReactionSeen() const
{
    return text({.en = u"Seen", .pl = u"Widzę"});
}

QString AppLocalizations::chatReactionQuestion() const
{
    return text({.en = u"Question", .pl = u"Pytanie"});
}

QString AppLocalizations::chatReactionAdd(const QString &kind) const
{
    // The kind should be a label already in the active language, such as the result of
    // chatReactionDone, which gives "Add reaction: Done". An internal identifier would be shown to
    // the user as it is.
    return text({.en = u"Add reaction: {kind}", .pl = u"Dodaj reakcję: {kind}"}, {{u"kind", kind}});
}

QString AppLocalizations::chatReactionRemove(const QString &kind) const
{
    return text({.en = u"Remove reaction: {kind}", .pl = u"Cofnij reakcję: {kind}"},
                {{u"kind", kind}});
}

QString AppLocalizations::chatReactions() const
{
    return text({.en = u"Reactions", .pl = u"Reakcje"});
}

QString AppLocalizations::chatReactionCountWithYou(double count) const
{
    // The count must include the user, so it starts at 1. One gives "only you", 3 gives "3 people,
    // including you", not 3 others besides the user. In Polish the noun changes as well: 3 osoby,
    // but 5 osób.
    return plural(count, {.en = {.one = u"only you", .other = u"{count} people, including you"},
                          .pl = {.one = u"tylko Ty",
                                 .few = u"{count} osoby, w tym Ty",
                                 .many = u"{count} osób, w tym Ty",
                                 .other = u"{count} osób, w tym Ty"}});
}

// Thread link.

QString AppLocalizations::chatThreadReplies(double count) const
{
    // The double overload, worded for a link; the qint64 one omits "in thread" and has a text for
    // zero. Polish sets no few or many form, as "odpowiedzi" would be the same word in both. The
    // singular can spell out "1" because it covers no other number in either language.
    return plural(count,
                  {.en = {.one = u"1 reply in thread", .other = u"{count} replies in thread"},
                   .pl = {.one = u"1 odpowiedź w wątku", .other = u"{count} odpowiedzi w wątku"}});
}

QString AppLocalizations::chatThreadLastReply(const QString &time) const
{
    // A fragment to follow the reply count. Polish "ostatnia" is feminine to agree with
    // "odpowiedź", so the text cannot be reused for a noun of another gender.
    return text({.en = u"last {time}", .pl = u"ostatnia {time}"}, {{u"time", time}});
}

QString AppLocalizations::chatOpenThread() const
{
    return text({.en = u"Open thread", .pl = u"Otwórz wątek"});
}

// Typing line: three full stops, not an ellipsis character.

QString AppLocalizations::chatTypingOne(const QString &name) const
{
    // One name takes the singular verb, "pisze"; chatTypingTwo needs the plural "piszą", so the
    // two cannot share a template.
    return text({.en = u"{name} is typing...", .pl = u"{name} pisze..."}, {{u"name", name}});
}

QString AppLocalizations::chatTypingTwo(const QString &first, const QString &second) const
{
    return text({.en = u"{first} and {second} are typing...", .pl = u"{first} i {second} piszą..."},
                {{u"first", first}, {u"second", second}});
}

QString AppLocalizations::chatTypingSeveral() const
{
    // Gives neither names nor a number. The Polish verb is singular on purpose of grammar: "kilka
    // osób" takes "pisze", not "piszą".
    return text({.en = u"Several people are typing...", .pl = u"Kilka osób pisze..."});
}

// Forwarded and edited marks.

QString AppLocalizations::chatForwardedFrom(const QString &author, const QString &date) const
{
    return text(
        {.en = u"Forwarded, from: {author}, {date}", .pl = u"Przekazano, od: {author}, {date}"},
        {{u"author", author}, {u"date", date}});
}

QString AppLocalizations::chatEdited() const
{
    return text({.en = u"edited", .pl = u"edytowano"});
}

QString AppLocalizations::chatEditedDetails() const
{
    return text({.en = u"Edited, details", .pl = u"Edytowano, szczegóły"});
}

QString AppLocalizations::chatEditedTitle() const
{
    return text({.en = u"Message edited", .pl = u"Wiadomość edytowana"});
}

QString AppLocalizations::chatEditedWhen(const QString &edited, const QString &sent) const
{
    // Both parameters are strings, so swapping them compiles and gives a wrong statement: the edit
    // time comes first. Values such as "today at 14:10" from momentTodayAt fit in the middle of
    // the sentence.
    return text(
        {.en = u"Changed {edited}. Sent {sent}.", .pl = u"Zmieniono {edited}. Wysłano {sent}."},
        {{u"edited", edited}, {u"sent", sent}});
}

QString AppLocalizations::chatEditedNote() const
{
    // A statement to the user about how data is kept, not just a label. It must be reworded if
    // earlier versions of a message are ever stored or shown to administrators.
    return text({.en = u"The earlier text is not kept and nobody can see it, administrators "
                       u"included. A notification sent before the change may have shown the "
                       u"first version.",
                 .pl = u"Poprzedniej treści nie przechowujemy i nikt jej nie zobaczy, także "
                       u"administrator. Powiadomienie wysłane przed zmianą mogło pokazać pierwszą "
                       u"wersję."});
}

QString AppLocalizations::chatEditedClose() const
{
    return text({.en = u"Close", .pl = u"Zamknij"});
}

} // namespace halvestra
