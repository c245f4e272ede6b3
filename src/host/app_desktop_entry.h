#pragma once

#include <QString>

namespace halvestra {

// The user's desktop entry of the app: it opens "halvestra:" links with this executable.
// $XDG_DATA_HOME/applications/io.tamor.halvestra.desktop
QString appDesktopEntryPath();

// Writes the entry for the executable; false when it cannot be written.
bool installAppDesktopEntry(const QString &executable, const QString &path = appDesktopEntryPath());

} // namespace halvestra
