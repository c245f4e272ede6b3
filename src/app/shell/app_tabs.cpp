/*
 * Works out which tabs and calls options exist, what badges they carry and which tab a location
 * belongs to. The rules depend only on their arguments, so the shell and the separate tab bar get
 * the same answer from the same state. Tabs are listed in display order and hold their path;
 * matchingTab() walks them in that order and the first match wins.
 */
#include "app/shell/app_tabs.h"

#include "design/pbx_icon.h"
#include "features/chat/calls/chat_call_wording.h"
#include "features/chat/calls/unread_counts.h"
#include "features/chat/collaboration_summary.h"
#include "l10n/app_localizations.h"
#include "runtime/navigation/routes.h"

namespace halvestra {

namespace {

QString voicemailBadgeLabel(int count, const AppLocalizations &l10n)
{
    return count >= 1 ? l10n.voicemailUnreadCount(count) : QString();
}

} // namespace

const QList<QString> &callsGroupLocations()
{
    static const QList<QString> locations{Routes::history(), Routes::dialer(),
                                          Routes::conferences(), Routes::voicemail(),
                                          Routes::queues()};
    return locations;
}

bool isCallsGroup(QStringView location)
{
    // Only whole locations count: anything longer than one of the five is outside the group.
    for (const QString &l : callsGroupLocations())
        if (location == l)
            return true;
    return false;
}

bool AppTab::matches(QStringView location) const
{
    // The history path marks the calls tab, so its prefix is not tried; the group's exact list
    // decides instead.
    if (path == Routes::history())
        return isCallsGroup(location);
    return location.startsWith(path);
}

QList<AppTab> tabsOf(const CollaborationSummary &collaboration, const UnreadCounts &unread,
                     const AppLocalizations &l10n)
{
    QList<AppTab> tabs;
    // Until the status is known the tab is left out, even if chatEnabled is already set.
    if (collaboration.statusKnown && collaboration.chatEnabled) {
        // The badge shows one total while the label keeps both parts: 2 missed calls and 3
        // messages give 5.
        const int sum = unread.chatMissedCalls + unread.chatMessages;
        tabs.append({Routes::chat(),
                     {lucide::messageSquare, l10n.shellTabChat(), sum,
                      chatUnreadLabel(l10n, unread.chatMessages, unread.chatMissedCalls)}});
    }
    tabs.append({Routes::history(),
                 {lucide::phone, l10n.shellTabCalls(), unread.voicemail,
                  voicemailBadgeLabel(unread.voicemail, l10n)}});
    tabs.append({Routes::contacts(), {lucide::users, l10n.shellTabContacts(), 0, {}}});
    if (collaboration.statusKnown && collaboration.filesEnabled)
        tabs.append({Routes::files(), {lucide::folder, l10n.shellTabFiles(), 0, {}}});
    tabs.append({Routes::account(), {lucide::user, l10n.shellTabAccount(), 0, {}}});
    return tabs;
}

int matchingTab(const QList<AppTab> &tabs, QStringView location)
{
    for (int i = 0; i < tabs.size(); ++i)
        if (tabs[i].matches(location))
            return i;
    return -1;
}

QList<CallsOption> callsOptions(const UnreadCounts &unread, bool hasQueues, QStringView location,
                                const AppLocalizations &l10n)
{
    QList<CallsOption> options{
        {Routes::history(), {l10n.shellCallsHistory(), 0, {}}},
        {Routes::dialer(), {l10n.shellCallsKeypad(), 0, {}}},
        {Routes::conferences(), {l10n.shellCallsConferences(), 0, {}}},
        {Routes::voicemail(),
         {l10n.shellCallsVoicemail(), unread.voicemail,
          voicemailBadgeLabel(unread.voicemail, l10n)}},
    };
    // Keeps an entry for the page that is open even if hasQueues is false, so the control has
    // something to select.
    if (hasQueues || location == Routes::queues())
        options.append({Routes::queues(), {l10n.shellCallsQueues(), 0, {}}});
    return options;
}

} // namespace halvestra
