/*
 * Stacks an area's parts from top to bottom in one column of fixed width. The body alone has a
 * stretch factor, so it takes the height the other rows leave and the dock slot stays at the
 * bottom.
 */
#include "app/desktop_shell/desktop_list_column.h"

#include "app/desktop_shell/desktop_dock_slot.h"
#include "app/desktop_shell/desktop_pane_title.h"
#include "app/desktop_shell/desktop_search_dialog.h"
#include "app/desktop_shell/desktop_search_opener.h"
#include "runtime/async/unawaited.h"

#include <QVBoxLayout>

namespace halvestra {

DesktopListColumn::DesktopListColumn(ProviderContainer &container, Parts parts, QWidget *parent)
    : DesktopSideColumn(parent)
    , m_dockSlot(new DesktopDockSlot(container, parts.dock, this))
{
    setObjectName(QStringLiteral("list-column"));
    setFixedWidth(parts.width);
    auto *column = new QVBoxLayout(this);
    // The right edge keeps its border line.
    column->setContentsMargins(0, 0, 1, 0);
    column->setSpacing(0);
    column->addWidget(new DesktopPaneTitle(parts.title, parts.actions, this));
    if (parts.searchOpener) {
        auto *opener = new DesktopSearchOpener(this);
        // The container is captured by reference and must outlive the column.
        connect(opener, &DesktopSearchOpener::clicked, this, [this, &container] {
            unawaited(showDesktopSearch(this, container), ignoreTaskError);
        });
        column->addWidget(opener);
    }
    // Both body and dock must be given: the column takes over the body here, and the slot has
    // already taken the dock.
    parts.body->setParent(this);
    column->addWidget(parts.body, 1);
    column->addWidget(m_dockSlot);
}

} // namespace halvestra
