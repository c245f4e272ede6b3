/*
 * Builds the path and keys of the desktop entry that ties "halvestra:" links to an executable, and
 * leaves escaping and the write to writeDesktopEntry().
 */
#include "host/app_desktop_entry.h"

#include "host/desktop_entry.h"

#include <QStandardPaths>

namespace halvestra {

QString appDesktopEntryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/applications/") + QString::fromLatin1(desktopEntryId) +
           QStringLiteral(".desktop");
}

bool installAppDesktopEntry(const QString &executable, const QString &path)
{
    // " %u" is added after quoting: desktopExecArgument() would double its percent sign, and the
    // launcher would pass a literal "%u" instead of the link.
    return writeDesktopEntry(
        path, {{QStringLiteral("Type"), QStringLiteral("Application")},
               {QStringLiteral("Name"), QStringLiteral("Halvestra")},
               {QStringLiteral("Exec"), desktopExecArgument(executable) + QStringLiteral(" %u")},
               {QStringLiteral("Terminal"), QStringLiteral("false")},
               {QStringLiteral("Categories"), QStringLiteral("Network;Telephony;")},
               {QStringLiteral("MimeType"), QStringLiteral("x-scheme-handler/halvestra;")}});
}

} // namespace halvestra
