/*
 * Holds the sentences shown when a chat operation fails, plus the word used for mentioning
 * everyone. The messages are fixed: none takes an argument, so any limit or cause they mention is
 * part of the wording itself. Most tell the user what to do next as well as what went wrong, which
 * means a text fits just the situation it describes. Both languages have to be changed together to
 * keep the same advice.
 */
#include "l10n/app_localizations.h"

namespace halvestra {

// Failed chat operations (chatErrorMessage picks among them).

QString AppLocalizations::chatErrorNoConnection() const
{
    return text({.en = u"No connection to the PBX. Try again when it returns.",
                 .pl = u"Brak połączenia z centralą. Spróbuj ponownie, gdy połączenie wróci."});
}

QString AppLocalizations::chatErrorDisabled() const
{
    return text({.en = u"The administrator has turned this feature off.",
                 .pl = u"Administrator wyłączył tę funkcję."});
}

QString AppLocalizations::chatErrorNoActor() const
{
    return text({.en = u"No person is assigned to this number yet. Ask your administrator to "
                       u"assign one.",
                 .pl = u"Do tego numeru nie przypisano jeszcze osoby. Poproś administratora o "
                       u"przypisanie."});
}

QString AppLocalizations::chatErrorNotFound() const
{
    // Gives two possible reasons, closed or removed, because the text does not claim to know which
    // one applies. chatConversationGoneBody repeats these sentences as a separate literal, so keep
    // the two in step.
    return text({.en = u"You no longer have access to this conversation. It may have been "
                       u"closed, or you were removed from the group.",
                 .pl = u"Nie masz już dostępu do tej rozmowy. Mogła zostać zamknięta albo "
                       u"usunięto Cię z grupy."});
}

QString AppLocalizations::chatErrorForbidden() const
{
    return text({.en = u"You do not have permission for this. Ask your administrator if you "
                       u"need it.",
                 .pl = u"Nie masz do tego uprawnień. W razie potrzeby poproś administratora."});
}

QString AppLocalizations::chatErrorConflict() const
{
    // Says that the view was already refreshed, so it is accurate just when the caller has
    // reloaded the data before showing it.
    return text({.en = u"Someone changed this in the meantime. The view was refreshed, try again.",
                 .pl = u"Ktoś zmienił to w międzyczasie. Odświeżono widok, spróbuj ponownie."});
}

QString AppLocalizations::chatErrorMessageTooLong() const
{
    return text({.en = u"This message is too long. Shorten it or send it in two parts.",
                 .pl = u"Ta wiadomość jest za długa. Skróć ją albo wyślij w dwóch częściach."});
}

QString AppLocalizations::chatErrorGroupCreationRestricted() const
{
    return text({.en = u"Only an administrator can create groups. Ask them to set one up.",
                 .pl = u"Grupy może tworzyć tylko administrator. Poproś go o założenie grupy."});
}

QString AppLocalizations::chatErrorGroupTooLarge() const
{
    return text({.en = u"This group is too large. Reduce the number of people and try again.",
                 .pl = u"Ta grupa jest za duża. Zmniejsz liczbę osób i spróbuj ponownie."});
}

QString AppLocalizations::chatErrorEditWindowClosed() const
{
    // The 24 hours are written into both translations and not passed in. If the editing limit
    // changes, both sentences must change with it.
    return text({.en = u"This message can no longer be edited. You can edit for 24 hours after "
                       u"sending.",
                 .pl = u"Tej wiadomości nie można już edytować. Edytować można do 24 godzin od "
                       u"wysłania."});
}

QString AppLocalizations::chatErrorNotAuthor() const
{
    return text({.en = u"You can only change your own message.",
                 .pl = u"Możesz zmienić tylko własną wiadomość."});
}

QString AppLocalizations::chatErrorReadOnly() const
{
    // Blames low space on the PBX for the read-only state. A read-only state with another cause
    // needs a different text.
    return text({.en = u"The PBX is running out of space, so chat is read-only.",
                 .pl = u"Na centrali kończy się miejsce, więc czat działa tylko do odczytu."});
}

QString AppLocalizations::chatErrorFallback() const
{
    // Names no cause, which makes it usable for failures that none of the specific messages
    // describes.
    return text({.en = u"That did not work. Try again in a moment.",
                 .pl = u"Nie udało się tego zrobić. Spróbuj ponownie za chwilę."});
}

QString AppLocalizations::chatMentionEveryone() const
{
    // Lower case, unlike the full sentences above. The word differs between languages, so it is a
    // label for display and a poor choice as a fixed key for stored or compared text.
    return text({.en = u"everyone", .pl = u"wszyscy"});
}

} // namespace halvestra
