#pragma once

#include "app/desktop_shell/desktop_location.h"

#include <QList>
#include <QWidget>

class QVBoxLayout;

namespace halvestra {

class DesktopRailItem;
class DesktopRailPerson;
class DesktopUpdateRailItem;
class ProviderContainer;

// The navigation bar at the left of the wide window: the sections, settings and the signed-in
// person with the availability menu. Every tap replaces the location.
class DesktopRail : public QWidget
{
    Q_OBJECT
public:
    static constexpr int railWidth = 84;

    DesktopRail(ProviderContainer &container, DesktopSection section, QWidget *parent = nullptr);

    // The section items from the top, then settings.
    QList<DesktopRailItem *> items() const { return m_items; }
    DesktopRailItem *item(const QString &label) const;
    DesktopRailPerson *person() const { return m_person; }
    DesktopUpdateRailItem *updateItem() const { return m_update; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void render();

    ProviderContainer &m_container;
    DesktopSection m_section;
    QVBoxLayout *m_itemsColumn;
    QList<DesktopRailItem *> m_items;
    DesktopRailPerson *m_person;
    // Kept across renders: it follows the update flow on its own.
    DesktopUpdateRailItem *m_update;
};

} // namespace halvestra
