#include "app/desktop_shell/desktop_section_screen.h"

#include "app/desktop_shell/desktop_location.h"
#include "app/pages/placeholder_page.h"
#include "app/screens/account/account_screen.h"
#include "app/screens/call/dialer_screen.h"
#include "app/screens/conferences/conferences_screen.h"
#include "app/screens/contacts/contacts_screen.h"
#include "app/screens/history/history_screen.h"
#include "app/screens/queues/queues_screen.h"
#include "app/screens/voicemail/voicemail_screen.h"

namespace halvestra {

namespace {

DesktopSectionScreen callsScreen(ProviderContainer &container, DesktopCallsView view,
                                 QWidget *parent)
{
    switch (view) {
    case DesktopCallsView::history:
        break;
    case DesktopCallsView::dialer:
        return {QStringLiteral("/dialer"), new DialerScreen(container, parent)};
    case DesktopCallsView::conferences:
        return {QStringLiteral("/conferences"), new ConferencesScreen(container, parent)};
    case DesktopCallsView::voicemail:
        return {QStringLiteral("/voicemail"), new VoicemailScreen(container, parent)};
    case DesktopCallsView::queues:
        return {QStringLiteral("/queues"), new QueuesScreen(container, parent)};
    }
    return {QStringLiteral("/history"), new HistoryScreen(container, parent)};
}

} // namespace

DesktopSectionScreen desktopSectionScreen(ProviderContainer &container, const DesktopLocation &l,
                                          QWidget *parent)
{
    switch (l.section) {
    case DesktopSection::chat:
        // The conversation list arrives with the chat screens.
        return {QStringLiteral("/chat"), new PlaceholderPage(QStringLiteral("ChatListScreen"),
                                                             QStringLiteral("/chat"), parent)};
    case DesktopSection::contacts:
        return {QStringLiteral("/contacts"), new ContactsScreen(container, parent)};
    case DesktopSection::files:
        return {QStringLiteral("/files"), new PlaceholderPage(QStringLiteral("FilesRootScreen"),
                                                              QStringLiteral("/files"), parent)};
    case DesktopSection::settings:
        // The desktop settings screen arrives with its own work; the account screen serves.
        return {QStringLiteral("/account"), new AccountScreen(container, parent)};
    case DesktopSection::calls:
    case DesktopSection::call:
        break;
    }
    return callsScreen(container, l.callsView, parent);
}

} // namespace halvestra
