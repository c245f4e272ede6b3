#pragma once

#include <QString>

namespace halvestra {

// The app's XDG autostart entry: while it is there the session starts the app hidden at login.
class AutostartEntry
{
public:
    // $XDG_CONFIG_HOME/autostart/io.tamor.halvestra.desktop
    static QString defaultPath();

    explicit AutostartEntry(QString path = defaultPath());

    // There, and not switched off by the user's session settings.
    bool isRegistered() const;
    // Writes the entry for the executable (started with "--background") or removes it; an entry
    // already gone counts as removed. False when the file cannot be written or removed.
    bool setRegistered(bool on, const QString &executable) const;

    const QString &path() const { return m_path; }

private:
    QString m_path;
};

} // namespace halvestra
