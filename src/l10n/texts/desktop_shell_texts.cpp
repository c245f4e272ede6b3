/*
 * Provides the fixed labels of the desktop window in English and Polish: navigation, the empty
 * conversation pane, search, and title bar buttons and titles. The methods are independent of one
 * another and can be called in any order; only the search label takes a run-time value.
 */
#include "l10n/app_localizations.h"

namespace halvestra {

QString AppLocalizations::desktopConversations() const
{
    return text({.en = u"Conversations", .pl = u"Rozmowy"});
}

QString AppLocalizations::desktopSettings() const
{
    return text({.en = u"Settings", .pl = u"Ustawienia"});
}

QString AppLocalizations::desktopMainNavigation() const
{
    return text({.en = u"Main navigation", .pl = u"Główna nawigacja"});
}

QString AppLocalizations::desktopChooseConversation() const
{
    return text({.en = u"Choose a conversation", .pl = u"Wybierz rozmowę"});
}

QString AppLocalizations::desktopChooseConversationBody() const
{
    return text({.en = u"The conversation opens here, next to the list.",
                 .pl = u"Rozmowa otworzy się tutaj, obok listy."});
}

// The caller supplies the modifier key, so "Ctrl" gives "Search  (Ctrl K)". The letter K is fixed
// in both texts, which means the real shortcut has to stay on K.
QString AppLocalizations::desktopSearchOpener(const QString &keyCap) const
{
    return text({.en = u"Search  ({key} K)", .pl = u"Szukaj  ({key} K)"}, {{u"key", keyCap}});
}

QString AppLocalizations::desktopSearchOpenerLabel() const
{
    return text({.en = u"Search conversations and people", .pl = u"Szukaj rozmów i osób"});
}

QString AppLocalizations::desktopPaneBack() const
{
    return text({.en = u"Back", .pl = u"Wróć"});
}

QString AppLocalizations::desktopTitleMinimize() const
{
    return text({.en = u"Minimize", .pl = u"Minimalizuj"});
}

QString AppLocalizations::desktopTitleMaximize() const
{
    return text({.en = u"Maximize", .pl = u"Maksymalizuj"});
}

QString AppLocalizations::desktopTitleClose() const
{
    return text({.en = u"Close", .pl = u"Zamknij"});
}

// Polish "Rozmowa" stands for a phone call here, while desktopConversations() uses the plural
// "Rozmowy" for conversations. The English words differ, so the methods stay separate.
QString AppLocalizations::desktopTitleCall() const
{
    return text({.en = u"Call", .pl = u"Rozmowa"});
}

QString AppLocalizations::desktopTitleConsultation() const
{
    return text({.en = u"Consultation", .pl = u"Konsultacja"});
}

} // namespace halvestra
