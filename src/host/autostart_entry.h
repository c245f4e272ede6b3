#pragma once

#include <QString>
#include <QStringList>

namespace halvestra {

// Launch at login on a freedesktop session: an autostart desktop entry in the user's
// configuration folder that starts the app in the background.
class AutostartEntry
{
public:
    // The entry in $XDG_CONFIG_HOME/autostart, starting this executable.
    AutostartEntry();
    AutostartEntry(QString entryPath, QString executable);

    // True when the entry exists and is not switched off.
    bool isEnabled() const;
    // Writes or removes the entry; true on success (removing a missing entry succeeds).
    bool setEnabled(bool enabled) const;

    const QString &path() const { return m_path; }

private:
    QString m_path;
    QString m_executable;
};

// One argument of an Exec line, quoted and escaped by the Desktop Entry rules, so a path with
// spaces, quotes, dollars, backslashes or percent signs reaches the program unchanged.
QString desktopExecArgument(const QString &argument);

} // namespace halvestra
