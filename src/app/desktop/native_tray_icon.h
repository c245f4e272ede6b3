#pragma once

#include "features/desktop/desktop_tray_icon.h"
#include "runtime/providers/provider_container.h"

#include <QList>

#include <memory>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace halvestra {

// The tray icon over Qt's system tray: exported over D-Bus (StatusNotifierItem with a dbusmenu)
// when a tray host runs, an XEmbed icon when a tray manager does, and inert otherwise.
class NativeTrayIcon final : public DesktopTrayIcon
{
    Q_OBJECT
public:
    explicit NativeTrayIcon(QObject *parent = nullptr);
    ~NativeTrayIcon() override;

    QCoro::Task<void> show(bool isMac) override;
    QCoro::Task<void> update(QString tooltip, QList<DesktopTrayEntry> entries) override;

    QSystemTrayIcon *systemTrayIcon() const { return m_icon; }
    QMenu *menu() const { return m_menu.get(); }

private:
    void rebuild();
    void chosen(QAction *action);

    std::unique_ptr<QMenu> m_menu;
    QSystemTrayIcon *m_icon;
    // The entries the menu shows, one action each (null for a separator).
    QList<DesktopTrayEntry> m_entries;
    QList<QAction *> m_actions;
};

// The one tray icon of the run.
extern const Provider<std::shared_ptr<DesktopTrayIcon>> desktopTrayIconProvider;

} // namespace halvestra
