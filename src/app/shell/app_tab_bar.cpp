/*
 * Shows the same tabs as the shell for a page outside it. The constructor and both watches lead to
 * rebuild(), which reads the current state, throws the old bar away and builds a new one. The
 * location is fixed at construction, so a rebuild follows changed badges or tabs, not navigation.
 */
#include "app/shell/app_tab_bar.h"

#include "app/shell/app_tabs.h"
#include "features/chat/calls/unread_counts.h"
#include "features/chat/collaboration_summary.h"
#include "l10n/app_localizations.h"
#include "runtime/navigation/route_requests.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace halvestra {

AppTabBar::AppTabBar(ProviderContainer &container, QString location, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_location(std::move(location))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    container.watch(this, collaborationSummaryProvider,
                    [this](const CollaborationSummary &) { rebuild(); });
    container.watch(this, unreadCountsProvider, [this](const UnreadCounts &) { rebuild(); });
    rebuild();
}

void AppTabBar::rebuild()
{
    const QList<AppTab> tabs =
        tabsOf(m_container.read(collaborationSummaryProvider)->state(),
               m_container.read(unreadCountsProvider)->state(), AppLocalizations::of(this));
    QList<PbxTabItem> items;
    QStringList paths;
    for (const AppTab &tab : tabs) {
        items.append(tab.item);
        paths.append(tab.path);
    }
    const int selected = matchingTab(tabs, m_location);
    delete m_bar;
    // The delayed jump has no widget as its context, so it still runs when this bar is gone by
    // then; the guarded pointer turns it into a no-op once the container has been destroyed.
    QPointer<ProviderContainer> at = &m_container;
    m_bar = new PbxTabBar(
        items, selected >= 0 ? selected : 0,
        [at, paths](int index) {
            if (index < 0 || index >= paths.size())
                return;
            // Leaves the page after the tap's own handler has run.
            QTimer::singleShot(0, [at, path = paths[index]] {
                if (at)
                    at->read(routeRequestsProvider)->go(path);
            });
        },
        this);
    layout()->addWidget(m_bar);
}

} // namespace halvestra
