#pragma once

#include "app/desktop/desktop_shortcuts.h"

#include <QPointer>

class QString;
class QWidget;

namespace halvestra {

class ProviderContainer;

// Carries out the desktop commands of the shortcuts (and of a menu bar where there is one). It
// keeps no state: every run reads the sign-in, collaboration and phone states afresh. Commands
// that navigate do nothing unless the user is signed in; the phone commands act only in the
// phone states they name.
class DesktopCommands
{
public:
    // Dialogs open over the host's window.
    DesktopCommands(ProviderContainer &container, QWidget *host);

    void run(DesktopCommand command);

private:
    bool signedIn() const;
    void go(const QString &path) const;

    ProviderContainer &m_container;
    QPointer<QWidget> m_host;
};

// One window-wide shortcut per command row of the table (rows without a command stay unbound),
// each running its command. They act whatever has the focus in the window, and before anything
// has it.
void bindDesktopShortcuts(QWidget *window, ProviderContainer &container);

} // namespace halvestra
