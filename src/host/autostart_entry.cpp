/*
 * Keeps launch at login as a single desktop entry file, which is the whole state: it is read
 * afresh on every query, so a change made by the session settings is seen without a restart.
 */
#include "host/autostart_entry.h"

#include "host/desktop_entry.h"

#include <QFile>
#include <QStandardPaths>

namespace halvestra {

QString AutostartEntry::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/") + QString::fromLatin1(desktopEntryId) +
           QStringLiteral(".desktop");
}

AutostartEntry::AutostartEntry(QString path)
    : m_path(std::move(path))
{}

bool AutostartEntry::isRegistered() const
{
    // Has to come first: keys of a missing file read as empty strings, which differ from "true"
    // and "false" below and would count as registered.
    if (!QFile::exists(m_path))
        return false;
    // Session settings switch an entry off in place instead of deleting it.
    return readDesktopEntryKey(m_path, QStringLiteral("Hidden")) != u"true" &&
           readDesktopEntryKey(m_path, QStringLiteral("X-GNOME-Autostart-enabled")) != u"false";
}

bool AutostartEntry::setRegistered(bool on, const QString &executable) const
{
    if (!on)
        return !QFile::exists(m_path) || QFile::remove(m_path);
    // Replaces the whole file, so an entry that was switched off in place loses its "Hidden" key
    // and is enabled again.
    return writeDesktopEntry(
        m_path, {{QStringLiteral("Type"), QStringLiteral("Application")},
                 {QStringLiteral("Name"), QStringLiteral("Halvestra")},
                 {QStringLiteral("Exec"),
                  desktopExecArgument(executable) + QStringLiteral(" --background")},
                 {QStringLiteral("Terminal"), QStringLiteral("false")},
                 {QStringLiteral("X-GNOME-Autostart-enabled"), QStringLiteral("true")}});
}

} // namespace halvestra
