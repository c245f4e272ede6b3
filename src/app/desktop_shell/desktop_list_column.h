#pragma once

#include "app/desktop_shell/desktop_side_column.h"

#include <QList>

namespace halvestra {

class DesktopDockSlot;
class ProviderContainer;

// The fixed-width list column of an area: the title row with its actions, the search opener
// when asked for, the body, and the phone dock's slot at the bottom.
class DesktopListColumn : public DesktopSideColumn
{
    Q_OBJECT
public:
    struct Parts
    {
        QString title;
        QWidget *body = nullptr;
        QList<QWidget *> actions;
        int width = 320;
        bool searchOpener = false;
        QWidget *dock = nullptr;
    };

    DesktopListColumn(ProviderContainer &container, Parts parts, QWidget *parent = nullptr);
    DesktopDockSlot *dockSlot() const { return m_dockSlot; }

private:
    DesktopDockSlot *m_dockSlot;
};

} // namespace halvestra
