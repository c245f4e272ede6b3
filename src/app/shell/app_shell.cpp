/*
 * Frames a page with chrome that is rebuilt from state rather than patched: rebuildChrome()
 * deletes and remakes the header, the segmented control and the tab bar when the collaboration
 * summary, the unread counts or the queues flag change, and on each showPage(). The location kept
 * by showPage() decides the selected tab, the title, and whether the calls group's control or the
 * problem banner is placed under the header. Taps leave the chrome alone and ask for a new
 * location through navigate(). The two phone banners outlive the rebuilds and are moved between
 * parents.
 */
#include "app/shell/app_shell.h"

#include "app/screens/chat/new_conversation_sheet.h"
#include "app/shell/app_tabs.h"
#include "app/shell/calls_summary_loader.h"
#include "app/shell/phone_status_banner.h"
#include "design/pbx_button.h"
#include "design/pbx_choice_item.h"
#include "design/pbx_icon.h"
#include "design/pbx_page_header.h"
#include "design/pbx_segmented.h"
#include "design/pbx_tab_bar.h"
#include "design/pbx_theme.h"
#include "features/chat/calls/unread_counts.h"
#include "features/chat/chat_notifications_controller.h"
#include "features/chat/collaboration_summary.h"
#include "features/queues/queue_work_controller.h"
#include "l10n/app_localizations.h"
#include "runtime/async/unawaited.h"
#include "runtime/navigation/route_requests.h"
#include "runtime/navigation/routes.h"

#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace halvestra {

namespace {

QVBoxLayout *hostLayout(QWidget *host, QMargins margins)
{
    auto *layout = new QVBoxLayout(host);
    layout->setContentsMargins(margins);
    layout->setSpacing(0);
    return layout;
}

} // namespace

AppShell::AppShell(ProviderContainer &container, QWidget *parent)
    : ShellView(parent)
    , m_container(&container)
    , m_layout(new QVBoxLayout(this))
    , m_headerHost(new QWidget(this))
    , m_controlHost(new QWidget(this))
    , m_tabHost(new QWidget(this))
    , m_statusBanner(new PhoneStatusBanner(container, this))
    , m_problemBanner(new PhoneProblemBanner(container, QMargins(20, 4, 20, 0), this))
{
    setObjectName(QStringLiteral("app-shell"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // The page header carries its own padding (20 left, 4 top, 12 right).
    hostLayout(m_headerHost, QMargins(0, 0, 0, 0));
    hostLayout(m_controlHost, QMargins(0, 0, 0, 0));
    hostLayout(m_tabHost, QMargins(0, 0, 0, 0));
    m_layout->addWidget(m_headerHost);
    m_layout->addWidget(m_controlHost);
    m_layout->addStretch(1); // the page's slot (index 2)
    m_layout->addWidget(m_tabHost);
    // Both banners may turn themselves visible while being constructed; they are hidden until
    // rebuildChrome() has given one of them a place.
    m_statusBanner->hide();
    m_problemBanner->hide();

    container.watch(this, collaborationSummaryProvider,
                    [this](const CollaborationSummary &) { rebuildChrome(); });
    container.watch(this, unreadCountsProvider, [this](const UnreadCounts &) { rebuildChrome(); });
    container.watch(this, hasQueuesProvider, [this](bool) { rebuildChrome(); });
    // Chat notices open their conversations while the shell is shown.
    container.watch(this, chatNotificationsProvider, [](const std::monostate &) {});
}

AppShell::~AppShell() = default;

void AppShell::showPage(const RouteMatch &match, QWidget *page)
{
    // Set before rebuildChrome(), which picks the tab and the segment from it.
    m_location = match.path;
    if (m_page != page) {
        if (m_page) {
            m_layout->removeWidget(m_page);
            m_page->hide();
            m_page->deleteLater();
        }
        m_page = page;
        page->setParent(this);
        QLayoutItem *slot = m_layout->itemAt(2);
        m_layout->removeItem(slot);
        delete slot;
        m_layout->insertWidget(2, page, 1);
        page->show();
    }
    rebuildChrome();
}

// A direct call could end in rebuildChrome(), which deletes the very tab bar or segmented control
// whose handler is still running. The shell is the timer's context, so a navigation still waiting
// is dropped when the shell is destroyed.
void AppShell::navigate(const QString &location)
{
    // Tapping a tab or a segment replaces the location; done after the tap's own handler.
    QTimer::singleShot(0, this, [container = m_container, location] {
        container->read(routeRequestsProvider)->go(location);
    });
}

void AppShell::rebuildChrome()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const CollaborationSummary collaboration =
        m_container->read(collaborationSummaryProvider)->state();
    const UnreadCounts unread = m_container->read(unreadCountsProvider)->state();
    const QList<AppTab> tabs = tabsOf(collaboration, unread, l10n);
    const int selected = matchingTab(tabs, m_location);
    const bool callsGroup = isCallsGroup(m_location);

    // Header: the banners are kept across rebuilds (the status line owns its grace state).
    m_statusBanner->setParent(this);
    m_statusBanner->hide();
    // The status banner was handed to this header, and a QWidget destroys its children, so it has
    // to be taken back first. The new-conversation button was handed over too, hence the cleared
    // pointer.
    delete m_header;
    m_newConversation = nullptr;
    QList<QWidget *> actions;
    if (m_location == Routes::chat() && collaboration.statusKnown && collaboration.chatEnabled &&
        collaboration.ownActor && !collaboration.noticePending) {
        auto *button = PbxButton::iconButton(lucide::penSquare, l10n.shellNewConversation());
        button->setToolTip(l10n.shellNewConversation());
        connect(button, &QAbstractButton::clicked, this, [this] {
            unawaited(showNewConversationSheet(this, *m_container), ignoreTaskError);
        });
        m_newConversation = button;
        actions.append(button);
    }
    // matchingTab() gives -1 when no tab covers the location; the title then falls back to Calls.
    m_header = new PbxPageHeader(selected >= 0 ? tabs[selected].item.label : l10n.shellTabCalls(),
                                 actions, callsGroup ? m_statusBanner : nullptr, m_headerHost);
    m_headerHost->layout()->addWidget(m_header);
    // render() also makes the banner visible again after the hide() above.
    if (callsGroup)
        m_statusBanner->render();

    // Under the header: the segmented control in the calls group, else the problem banner.
    m_problemBanner->setParent(this);
    m_problemBanner->hide();
    // Deleting the control emits destroyed, which schedules its old row for deletion; the row
    // itself goes only when the event loop runs again.
    delete m_segmented;
    m_segmented = nullptr;
    m_segmentPaths.clear();
    if (callsGroup) {
        const QList<CallsOption> options =
            callsOptions(unread, m_container->read(hasQueuesProvider), m_location, l10n);
        QList<PbxChoiceItem> items;
        // Every calls-group location has an option, since callsOptions() adds Queues for its own
        // page, so the loop finds a match and 0 is only a starting value.
        int current = 0;
        for (int i = 0; i < options.size(); ++i) {
            items.append(options[i].item);
            m_segmentPaths.append(options[i].location);
            if (options[i].location == m_location)
                current = i;
        }
        m_segmented = new PbxSegmented(items, current, [this](int index) {
            if (index >= 0 && index < m_segmentPaths.size())
                navigate(m_segmentPaths[index]);
        });
        auto *row = new QWidget(m_controlHost);
        hostLayout(row, QMargins(20, 16, 20, 0))->addWidget(m_segmented);
        m_segmented->setParent(row);
        m_controlHost->layout()->addWidget(row);
        // The segmented control lives in its own row; deleting the control takes the row along.
        connect(m_segmented, &QObject::destroyed, row, &QObject::deleteLater);
        // Kept across rebuilds inside the group: its loads can change the unread counts, which
        // rebuild the chrome, and a new loader each time would load again.
        if (!m_summaryLoader)
            m_summaryLoader = new CallsSummaryLoader(*m_container, m_controlHost);
    } else {
        // Leaving the group ends the loader, together with a load it has queued but not begun, so
        // the next entry makes a new one.
        delete m_summaryLoader;
        m_controlHost->layout()->addWidget(m_problemBanner);
        m_problemBanner->setParent(m_controlHost);
        // Hidden above, so its visibility has to be worked out again from the phone's present
        // state.
        m_problemBanner->refresh();
    }

    // Tab bar.
    delete m_tabBar;
    // Refilled in the order of the items, because the tap handler turns an index into a path
    // through this list.
    m_tabPaths.clear();
    QList<PbxTabItem> items;
    for (const AppTab &tab : tabs) {
        items.append(tab.item);
        m_tabPaths.append(tab.path);
    }
    m_selectedTab = selected >= 0 ? selected : 0;
    m_tabBar = new PbxTabBar(
        items, selected >= 0 ? selected : 0,
        [this](int index) {
            if (index >= 0 && index < m_tabPaths.size())
                navigate(m_tabPaths[index]);
        },
        m_tabHost);
    m_tabHost->layout()->addWidget(m_tabBar);
}

void AppShell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), pbxColorsOf(this).background);
}

} // namespace halvestra
