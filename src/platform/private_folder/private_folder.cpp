/*
 * Creates and checks folders that only the current user can enter, and names the app's temporary
 * one. Naming does not create the folder.
 */
#include "platform/private_folder/private_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace halvestra {

namespace {

// Qt reports the current user's rights in the User bits besides the Owner bits, so the exact
// comparison needs both sets.
constexpr QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                         QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;

} // namespace

bool isPrivateFolder(const QString &path)
{
    const QFileInfo info(path);
    return info.isDir() && !info.isSymLink() && info.ownerId() == ::getuid() &&
           info.permissions() == ownerOnly;
}

bool ensurePrivateFolder(const QString &path)
{
    // The result is not needed, because the final check decides.
    QDir().mkpath(path);
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink() && info.ownerId() == ::getuid())
        QFile::setPermissions(path, ownerOnly);
    return isPrivateFolder(path);
}

QString privateTempFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return runtime + QStringLiteral("/halvestra");
    return QDir::tempPath() + QStringLiteral("/halvestra-") + QString::number(::getuid());
}

} // namespace halvestra
