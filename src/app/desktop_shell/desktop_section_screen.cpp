/*
 * Turns a desktop location into a newly built screen and the route that belongs to it. The section
 * is decided first; the two call-related sections then go through a second choice by the calls
 * view. Nothing is cached, so asking twice for one location builds two screens.
 */
#include "app/desktop_shell/desktop_section_screen.h"

#include "app/desktop_shell/desktop_location.h"
#include "app/desktop_shell/desktop_settings_screen.h"
#include "app/pages/placeholder_page.h"
#include "app/screens/call/dialer_screen.h"
#include "app/screens/conferences/conferences_screen.h"
#include "app/screens/contacts/contacts_screen.h"
#include "app/screens/files/files_root_screen.h"
#include "app/screens/history/history_screen.h"
#include "app/screens/queues/queues_screen.h"
#include "app/screens/voicemail/voicemail_screen.h"
#include "runtime/navigation/routes.h"

namespace halvestra {

namespace {

// History leaves the switch and shares the last return with any value that has no case, so a view
// added without one would show the history.
DesktopSectionScreen callsScreen(ProviderContainer &container, DesktopCallsView view,
                                 QWidget *parent)
{
    switch (view) {
    case DesktopCallsView::history:
        break;
    case DesktopCallsView::dialer:
        return {Routes::dialer(), new DialerScreen(container, parent)};
    case DesktopCallsView::conferences:
        return {Routes::conferences(), new ConferencesScreen(container, parent)};
    case DesktopCallsView::voicemail:
        return {Routes::voicemail(), new VoicemailScreen(container, parent)};
    case DesktopCallsView::queues:
        return {Routes::queues(), new QueuesScreen(container, parent)};
    }
    return {Routes::history(), new HistoryScreen(container, parent)};
}

} // namespace

DesktopSectionScreen desktopSectionScreen(ProviderContainer &container, const DesktopLocation &l,
                                          QWidget *parent)
{
    switch (l.section) {
    case DesktopSection::chat:
        // The conversation list arrives with the chat screens.
        return {Routes::chat(),
                new PlaceholderPage(QStringLiteral("ChatListScreen"), Routes::chat(), parent)};
    case DesktopSection::contacts:
        return {Routes::contacts(), new ContactsScreen(container, parent)};
    case DesktopSection::files:
        return {Routes::files(), new FilesRootScreen(container, parent)};
    case DesktopSection::settings:
        return {Routes::account(), new DesktopSettingsScreen(container, parent)};
    // Both sections are told apart by nothing but callsView from here on: a location in the call
    // section with the dialer view gives the dialer route and a DialerScreen, exactly as in the
    // calls section.
    case DesktopSection::calls:
    case DesktopSection::call:
        break;
    }
    return callsScreen(container, l.callsView, parent);
}

} // namespace halvestra
