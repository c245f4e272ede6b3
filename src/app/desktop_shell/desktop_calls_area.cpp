/*
 * Runs the calls section: a column of view items with counts, and beside it the view they choose.
 * State lives in the area (current view, opened call, missed filter, missed count), and two
 * methods bring the widgets in line with it: renderItems() for the column and renderView() for the
 * pane and the dock. follow() and showCall() change the state first and then call both. Item
 * clicks request a route; the view itself changes only when follow() is given the new location.
 */
#include "app/desktop_shell/desktop_calls_area.h"

#include "app/desktop_shell/desktop_list_column.h"
#include "app/desktop_shell/desktop_pane_title.h"
#include "app/desktop_shell/desktop_phone_dock.h"
#include "app/desktop_shell/desktop_sub_nav_item.h"
#include "app/screens/call/dialer_screen.h"
#include "app/screens/conferences/desktop_conferences_view.h"
#include "app/screens/history/desktop_call_detail_page.h"
#include "app/screens/history/desktop_history_view.h"
#include "app/screens/history/desktop_recent_calls.h"
#include "app/screens/queues/desktop_queues_view.h"
#include "app/screens/voicemail/desktop_voicemail_view.h"
#include "app/shell/calls_summary_loader.h"
#include "design/pbx_icon.h"
#include "design/pbx_theme.h"
#include "features/history/desktop_history_controller.h"
#include "features/queues/queue_work_controller.h"
#include "features/voicemail/voicemail_controller.h"
#include "l10n/app_localizations.h"
#include "runtime/navigation/route_requests.h"
#include "runtime/navigation/routes.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace halvestra {

namespace {

// Counts 0 while the queue work is not there yet. The watch and the badge both use this function,
// so a rebuild and the number it shows rest on the same value.
int waitingCount(const QueueWorkState &state)
{
    return state.work ? int(state.work->waiting.size()) : 0;
}

// The keypad pane: the title row above the phone's dialer, centred and at most 400 px wide.
class KeypadPane : public QWidget
{
public:
    KeypadPane(ProviderContainer &container, QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("calls-keypad-pane"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(
            new DesktopPaneTitle(AppLocalizations::of(parent).shellCallsKeypad(), {}, this));
        auto *dialer = new DialerScreen(container, this);
        dialer->setMaximumWidth(400);
        // Aligned only horizontally, the dialer is centred instead of stretched across the pane,
        // yet still takes the full height left under the title.
        column->addWidget(dialer, 1, Qt::AlignHCenter);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), pbxColorsOf(this).surface);
    }
};

} // namespace

// The order matters: renderItems() inserts into m_navColumn, and renderView() appends to m_row and
// sets the inputs of m_dock, so all three must exist before the two calls at the end.
DesktopCallsArea::DesktopCallsArea(ProviderContainer &container, const DesktopLocation &location,
                                   QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_view(location.callsView)
{
    setObjectName(QStringLiteral("calls-area"));
    const AppLocalizations &l10n = AppLocalizations::of(parent ? parent : this);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *nav = new QWidget(this);
    m_navColumn = new QVBoxLayout(nav);
    m_navColumn->setContentsMargins(0, 8, 0, 8);
    m_navColumn->setSpacing(0);
    // The loader stays at index 0 and the stretch stays last. renderItems() relies on this when it
    // inserts the items at 1 and the recent calls at 2.
    m_navColumn->addWidget(new CallsSummaryLoader(container, nav));
    m_navColumn->addStretch(1);
    scroll->setWidget(nav);
    nav->setAutoFillBackground(false);

    // No call is open yet, so the view alone decides the dock's inputs; renderView() later applies
    // the full rule.
    const bool history = m_view == DesktopCallsView::history;
    m_dock = new DesktopPhoneDock(container, history, history, this);
    DesktopListColumn::Parts parts;
    parts.title = l10n.desktopCallsColumn();
    parts.body = scroll;
    parts.dock = m_dock;
    m_row->addWidget(new DesktopListColumn(container, std::move(parts), this));

    // Each of these watches rebuilds the whole set of items. The one on hasQueuesProvider does
    // more than refresh a number, as it decides whether the queues item is there.
    container.watch(this, voicemailUnreadProvider, [this](int) { renderItems(); });
    container.watch(this, hasQueuesProvider, [this](bool) { renderItems(); });
    container.select(this, queueWorkProvider, waitingCount, [this](int) { renderItems(); });
    // Comes before renderItems(), which shows the missed count this call reads.
    followMissedCount();
    renderItems();
    renderView();
}

// Both conditions are needed, because m_selected outlives a change of view. With a call open,
// going to voicemail makes this false; returning to history makes it true again and the same call
// is shown.
bool DesktopCallsArea::callOpen() const
{
    return m_view == DesktopCallsView::history && m_selected.has_value();
}

void DesktopCallsArea::follow(const DesktopLocation &location)
{
    // A location with the same view rebuilds nothing, so the table or the open call stays as it
    // is. This is why the history items pass the missed filter to the table themselves.
    if (location.callsView == m_view)
        return;
    m_view = location.callsView;
    followMissedCount();
    renderItems();
    renderView();
}

// The selection is stored first because both render methods read it. It does not switch the view:
// outside history the call is only remembered, and shown once follow() returns there.
void DesktopCallsArea::showCall(const HistoryCall &call, const QList<HistoryCall> &calls)
{
    m_selected = call;
    m_selectedList = calls;
    renderItems();
    renderView();
}

QList<DesktopSubNavItem *> DesktopCallsArea::items() const
{
    return m_items ? m_items->findChildren<DesktopSubNavItem *>() : QList<DesktopSubNavItem *>{};
}

void DesktopCallsArea::go(const QString &route)
{
    m_container.read(routeRequestsProvider)->go(route);
}

// Restarts the watch for the current view. Deleting the old watch object first ends its
// subscription, so returning to history never leaves two callbacks running.
void DesktopCallsArea::followMissedCount()
{
    // The count is read only while the history view is open, so the column alone does not keep
    // the history loaded.
    delete m_missedWatch.data();
    // Nothing keeps the count current outside history, so it goes back to 0 there instead of
    // showing an old number.
    m_missed = 0;
    if (m_view != DesktopCallsView::history)
        return;
    m_missedWatch = new QObject(this);
    m_container.select(
        m_missedWatch.data(), desktopHistoryProvider,
        [](const DesktopHistoryState &s) { return s.missed(); },
        [this](int missed) {
            m_missed = missed;
            renderItems();
        });
    // Takes the count as it stands now, as the callback above serves later changes. No render is
    // needed here: both callers run renderItems() right afterwards.
    m_missed = m_container.read(desktopHistoryProvider)->state().missed();
}

// Makes the items anew from the current state, then creates, updates or removes the recent calls
// to match callOpen(). Any change to the view, the selection, the filter or a count must be
// followed by this call.
void DesktopCallsArea::renderItems()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    QWidget *nav = m_navColumn->parentWidget();
    // An item's own click handler can be what called this method, so the old items are only hidden
    // now and deleted after the event. Taking them out of the layout at once keeps the indexes
    // used below right.
    if (m_items) {
        m_navColumn->removeWidget(m_items);
        m_items->hide();
        m_items->deleteLater();
    }
    auto *items = new QWidget(nav);
    items->setObjectName(QStringLiteral("calls-items"));
    auto *column = new QVBoxLayout(items);
    column->setContentsMargins(8, 0, 8, 0);
    column->setSpacing(2);
    // Capturing by reference is fine for this helper, which is used only inside this call. The tap
    // handlers outlive it and therefore capture only this.
    const auto add = [&](char32_t icon, const QString &label, bool selected,
                         DesktopSubNavItem::Badge badge, std::function<void()> tap) {
        auto *item = new DesktopSubNavItem(icon, label, selected, std::move(badge), items);
        connect(item, &DesktopSubNavItem::clicked, this, std::move(tap));
        column->addWidget(item);
    };
    const bool history = m_view == DesktopCallsView::history;
    add(lucide::clock, l10n.shellCallsHistory(), history && !m_missedOnly, {}, [this] {
        m_missedOnly = false;
        if (auto *table = qobject_cast<DesktopHistoryView *>(m_shown.data()))
            table->setMissedOnly(false);
        renderItems();
        go(Routes::history());
    });
    // The filter is stored before the route is requested. Clicked from voicemail, the cast finds
    // no table and does nothing, but m_missedOnly is already true, so the history table that
    // makeView() builds later starts filtered.
    add(lucide::phoneIncoming, l10n.historyMissed(), history && m_missedOnly,
        {m_missed, l10n.historyMissedCount(m_missed), PbxBadgeTone::danger}, [this] {
            m_missedOnly = true;
            if (auto *table = qobject_cast<DesktopHistoryView *>(m_shown.data()))
                table->setMissedOnly(true);
            renderItems();
            go(Routes::history());
        });
    const int unread = m_container.read(voicemailUnreadProvider);
    add(lucide::voicemail, l10n.desktopCallsVoicemail(), m_view == DesktopCallsView::voicemail,
        {unread, l10n.voicemailUnreadCount(unread), PbxBadgeTone::primary},
        [this] { go(Routes::voicemail()); });
    // The second condition keeps the item while its view is open, so the column still has a
    // selected item even when the provider says there are no queues.
    if (m_container.read(hasQueuesProvider) || m_view == DesktopCallsView::queues) {
        const int waiting = waitingCount(m_container.read(queueWorkProvider)->state());
        add(lucide::users, l10n.shellCallsQueues(), m_view == DesktopCallsView::queues,
            {waiting, l10n.desktopCallsWaiting(waiting), PbxBadgeTone::quiet},
            [this] { go(Routes::queues()); });
    }
    add(lucide::users, l10n.shellCallsConferences(), m_view == DesktopCallsView::conferences, {},
        [this] { go(Routes::conferences()); });
    m_items = items;
    m_navColumn->insertWidget(1, items);
    // A child made after its parent became visible starts hidden.
    items->show();

    // The recent calls stay while a call is open, so their list is not made anew each time.
    if (callOpen() && !m_recent) {
        m_recent = new DesktopRecentCalls(
            m_container, m_selected->id,
            [this](const HistoryCall &call, const QList<HistoryCall> &calls) {
                showCall(call, calls);
            },
            nav);
        m_navColumn->insertWidget(2, m_recent);
    } else if (callOpen()) {
        // Choosing another call only moves the selection. The list may be running that very click,
        // and it keeps its place this way.
        m_recent->setSelectedId(m_selected->id);
    } else if (m_recent) {
        m_navColumn->removeWidget(m_recent);
        m_recent->hide();
        m_recent->deleteLater();
        // Cleared at once rather than when the deletion happens, so a call opened before then gets
        // a new list and not the one about to go.
        m_recent = nullptr;
    }
}

// Makes the widget for m_view with the area as its parent. Each DesktopCallsView needs a case
// here, because renderView() uses the result straight away.
QWidget *DesktopCallsArea::makeView()
{
    switch (m_view) {
    case DesktopCallsView::history:
        if (m_selected) {
            return new DesktopCallDetailPage(
                m_container, *m_selected, m_selectedList,
                [this] {
                    // Back to the table; the list stays with the area.
                    m_selected.reset();
                    // With the selection gone, callOpen() is false: this removes the recent calls,
                    // and the next line builds a new table with the stored missed filter.
                    renderItems();
                    renderView();
                },
                this);
        }
        return new DesktopHistoryView(
            m_container, m_missedOnly,
            [this](bool missedOnly) {
                // The table reports a change of its filter here. The area stores it for later
                // tables and rebuilds the items, so the highlight moves between the history and
                // missed items.
                m_missedOnly = missedOnly;
                if (auto *table = qobject_cast<DesktopHistoryView *>(m_shown.data()))
                    table->setMissedOnly(missedOnly);
                renderItems();
            },
            [this](const HistoryCall &call, const QList<HistoryCall> &calls) {
                showCall(call, calls);
            },
            this);
    case DesktopCallsView::dialer:
        return new KeypadPane(m_container, this);
    case DesktopCallsView::conferences:
        return new DesktopConferencesView(m_container, this);
    case DesktopCallsView::voicemail:
        return new DesktopVoicemailView(m_container, this);
    case DesktopCallsView::queues:
        return new DesktopQueuesView(m_container, this);
    }
    return nullptr;
}

void DesktopCallsArea::renderView()
{
    // The old view may be running the click that got here: it goes after this event.
    if (m_shown) {
        m_row->removeWidget(m_shown);
        m_shown->hide();
        m_shown->deleteLater();
    }
    m_shown = makeView();
    // A view that names itself, such as the keypad pane, keeps its name; the others get a common
    // one.
    m_shown->setObjectName(m_shown->objectName().isEmpty() ? QStringLiteral("calls-view")
                                                           : m_shown->objectName());
    m_row->addWidget(m_shown, 1);
    m_shown->show();
    // Only the history table leaves the dock's inputs on. An open call turns them off, as do the
    // other views, among them the keypad with its own dialer.
    const bool dialer = m_view == DesktopCallsView::history && !m_selected;
    m_dock->setInputs(dialer, dialer);
}

} // namespace halvestra
