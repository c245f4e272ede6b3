/*
 * Builds the navigation bar as one column: a drag strip, the items, then the person. The
 * constructor creates the person and the update item once, while render() throws away and
 * recreates the other items whenever the collaboration summary or the unread counts change. The
 * section is fixed at construction, so the highlighted item does not change during the rail's
 * life. Pointers from item() or items() are good only until the next render().
 */
#include "app/desktop_shell/desktop_rail.h"

#include "app/desktop_shell/desktop_rail_item.h"
#include "app/desktop_shell/desktop_rail_person.h"
#include "app/desktop_updates/desktop_update_rail_item.h"
#include "design/desktop_chrome.h"
#include "design/desktop_drag_area.h"
#include "design/pbx_icon.h"
#include "design/pbx_theme.h"
#include "features/chat/calls/chat_call_wording.h"
#include "features/chat/calls/unread_counts.h"
#include "features/chat/collaboration_summary.h"
#include "l10n/app_localizations.h"
#include "runtime/navigation/route_requests.h"
#include "runtime/navigation/routes.h"

#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace halvestra {

namespace {

constexpr char32_t settingsIcon = 0xE154; // Lucide "settings"

} // namespace

DesktopRail::DesktopRail(ProviderContainer &container, DesktopSection section, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_section(section)
    , m_itemsColumn(new QVBoxLayout)
    , m_person(new DesktopRailPerson(container, this))
    , m_update(new DesktopUpdateRailItem(container, this))
{
    // The update item already exists here, because render() at the end of the constructor places
    // it in the items column.
    setObjectName(QStringLiteral("desktop-rail"));
    setFixedWidth(railWidth);
    const QWidget *context = parent ? parent : this;
    setAccessibleName(AppLocalizations::of(context).desktopMainNavigation());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *strip = new DesktopDragArea(nullptr, this);
    strip->setObjectName(QStringLiteral("rail-drag-strip"));
    strip->setFixedHeight(isMacDesktop(context) ? 50 : 10);
    column->addWidget(strip);
    m_itemsColumn->setContentsMargins(0, 0, 0, 0);
    m_itemsColumn->setSpacing(0);
    // The stretch factor of 1 gives the items all the height left over, which keeps the person at
    // the bottom.
    column->addLayout(m_itemsColumn, 1);
    column->addSpacing(6);
    column->addWidget(m_person, 0, Qt::AlignHCenter);
    column->addSpacing(12);
    // Both watchers ignore the value they are handed; render() reads both states itself, so one
    // change redraws from a matching pair.
    container.watch(this, collaborationSummaryProvider,
                    [this](const CollaborationSummary &) { render(); });
    container.watch(this, unreadCountsProvider, [this](const UnreadCounts &) { render(); });
    render();
}

// Compares with the localized label and returns the first match, or null when that section is not
// on the rail at the moment.
DesktopRailItem *DesktopRail::item(const QString &label) const
{
    for (DesktopRailItem *item : m_items) {
        if (item->label() == label)
            return item;
    }
    return nullptr;
}

void DesktopRail::render()
{
    // deleteLater keeps an item valid until control is back in the event loop, so one that is
    // still handling its own click is not destroyed under itself. Hiding it stops it from showing
    // until then.
    for (DesktopRailItem *item : std::as_const(m_items)) {
        m_itemsColumn->removeWidget(item);
        item->hide();
        item->deleteLater();
    }
    m_items.clear();
    // What is left are spacings, the stretch and the entry that holds m_update. Deleting a layout
    // entry does not delete its widget, so m_update survives and is added again below.
    while (QLayoutItem *rest = m_itemsColumn->takeAt(0))
        delete rest;

    const AppLocalizations &l10n = AppLocalizations::of(parentWidget() ? parentWidget() : this);
    const CollaborationSummary chat = m_container.read(collaborationSummaryProvider)->state();
    const UnreadCounts unread = m_container.read(unreadCountsProvider)->state();
    // The column has no spacing of its own, so 2 px on both sides put 4 px between neighbouring
    // items.
    const auto add = [this](DesktopRailItem::Parts parts) {
        auto *item = new DesktopRailItem(std::move(parts), this);
        m_itemsColumn->addSpacing(2);
        m_itemsColumn->addWidget(item, 0, Qt::AlignHCenter);
        m_itemsColumn->addSpacing(2);
        m_items.append(item);
    };
    // Until the status is known the chat item is left out, just as when chat is off.
    if (chat.statusKnown && chat.chatEnabled) {
        // The badge is one total, so 2 missed calls and 5 messages show 7, while the spoken label
        // gets both numbers.
        const int sum = unread.chatMissedCalls + unread.chatMessages;
        add({lucide::messageSquare, l10n.desktopConversations(), m_section == DesktopSection::chat,
             goTo(m_container, Routes::chat()), sum,
             chatUnreadLabel(l10n, unread.chatMessages, unread.chatMissedCalls), false});
    }
    add({lucide::phone,
         l10n.shellTabCalls(),
         m_section == DesktopSection::calls,
         goTo(m_container, Routes::history()),
         0,
         {},
         false});
    add({lucide::users,
         l10n.shellTabContacts(),
         m_section == DesktopSection::contacts,
         goTo(m_container, Routes::contacts()),
         0,
         {},
         false});
    if (chat.statusKnown && chat.filesEnabled)
        add({lucide::folder,
             l10n.shellTabFiles(),
             m_section == DesktopSection::files,
             goTo(m_container, Routes::files()),
             0,
             {},
             false});
    // Pushes the update item and settings to the lower end of the column.
    m_itemsColumn->addStretch(1);
    // Hidden, and taking no space, while no update is pending.
    m_itemsColumn->addWidget(m_update, 0, Qt::AlignHCenter);
    add({settingsIcon,
         l10n.desktopSettings(),
         m_section == DesktopSection::settings,
         goTo(m_container, Routes::account()),
         0,
         {},
         true});
}

void DesktopRail::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), pbxColorsOf(this).brand);
}

} // namespace halvestra
