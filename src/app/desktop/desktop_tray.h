#pragma once

#include "runtime/providers/provider_container.h"

#include <QObject>

#include <memory>

namespace halvestra {

class DesktopTrayIcon;

// Runs the tray for the whole run: shows the icon, keeps its tooltip and menu in step with the
// sign-in state, the phone and the language, and carries out the chosen entries.
class DesktopTray : public QObject
{
    Q_OBJECT
public:
    DesktopTray(ProviderContainer &container, std::shared_ptr<DesktopTrayIcon> icon);
    ~DesktopTray() override;

    void refresh();
    void choose(const QString &key);

private:
    void openAt(const QString &path);

    ProviderContainer &m_container;
    std::shared_ptr<DesktopTrayIcon> m_icon;
};

// Made once, when the desktop frame first asks for it, and kept for the run.
extern const Provider<std::shared_ptr<DesktopTray>> desktopTrayProvider;

} // namespace halvestra
