#pragma once

#include "design/pbx_choice_item.h"
#include "design/pbx_tab_bar.h"

#include <QList>
#include <QString>
#include <QStringView>

namespace halvestra {

class AppLocalizations;
struct CollaborationSummary;
struct UnreadCounts;

// One tab of the shell's tab bar.
struct AppTab
{
    QString path;
    PbxTabItem item;
    // The calls tab covers the five calls-group locations exactly; other tabs every location
    // under their path.
    bool matches(QStringView location) const;
};

// The history, dialer, conferences, voicemail and queues: one tab, one segmented control.
const QList<QString> &callsGroupLocations();
bool isCallsGroup(QStringView location);

// The tabs that exist now, with their badges.
QList<AppTab> tabsOf(const CollaborationSummary &collaboration, const UnreadCounts &unread,
                     const AppLocalizations &l10n);
// The first tab that matches, or -1.
int matchingTab(const QList<AppTab> &tabs, QStringView location);

// The options of the calls group's segmented control, with their locations.
struct CallsOption
{
    QString location;
    PbxChoiceItem item;
};
// Queues is offered when the agent has queues, or while its page is the one open.
QList<CallsOption> callsOptions(const UnreadCounts &unread, bool hasQueues, QStringView location,
                                const AppLocalizations &l10n);

} // namespace halvestra
