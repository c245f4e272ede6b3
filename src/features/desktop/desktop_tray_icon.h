#pragma once

#include "features/desktop/desktop_tray_menu.h"

#include <QCoroTask>
#include <QObject>

namespace halvestra {

// The app's icon in the system tray: its image, tooltip and context menu.
class DesktopTrayIcon : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~DesktopTrayIcon() override;

    // Shows the icon: the template image on a Mac, the brand mark elsewhere.
    virtual QCoro::Task<void> show(bool isMac) = 0;
    // Sets the tooltip, then replaces the whole menu by the entries in order.
    virtual QCoro::Task<void> update(QString tooltip, QList<DesktopTrayEntry> entries) = 0;

Q_SIGNALS:
    // The broadcast stream of the keys of the entries the user chooses.
    void selected(const QString &key);
};

} // namespace halvestra
