/*
 * Implements the installer calls with file modes and one held descriptor, m_fd, which is also the
 * whole lock state. A package moves from writable to read-only in lock() and to executable in
 * startDetached(), so lock() must come first.
 */
#include "updates/installer_system.h"

#ifndef _WIN32

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace halvestra {

namespace {

// Linux stands in for the Win32 calls: the lock is a read-only descriptor over a file made
// read-only, and the package becomes owner-executable only when it is started.
class PosixInstallerSystem final : public InstallerSystem
{
public:
    explicit PosixInstallerSystem(std::function<void()> exit)
        : m_exit(std::move(exit))
    {}
    ~PosixInstallerSystem() override { release(); }

    bool preparePrivateFolder(const QString &path) override
    {
        QFileInfo info(path);
        if (!info.exists() && !QDir().mkpath(path))
            return false;
        // QFileInfo caches its answers, so without this a folder just created would still count as
        // missing.
        info.refresh();
        // isDir() follows links, hence the separate test for a symbolic link.
        if (!info.isDir() || info.isSymLink() || info.ownerId() != ::getuid())
            return false;
        return ::chmod(QFile::encodeName(path).constData(), S_IRWXU) == 0;
    }

    bool lock(const QString &path) override
    {
        // Drops any earlier lock first, so a failure below leaves locked() false.
        release();
        const QByteArray native = QFile::encodeName(path);
        // O_NOFOLLOW refuses a symbolic link in the file's place; O_CLOEXEC keeps the descriptor
        // out of the started package.
        const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            return false;
        if (::fchmod(fd, S_IRUSR) != 0) {
            ::close(fd);
            return false;
        }
        // Stored only after the mode change succeeded, so locked() implies that the file was made
        // read-only.
        m_fd = fd;
        return true;
    }

    void release() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    bool locked() const override { return m_fd >= 0; }

    std::optional<QString> startDetached(const QString &path, const QStringList &arguments) override
    {
        // Executable by its owner only, through the descriptor verified and held.
        if (m_fd < 0 || ::fchmod(m_fd, S_IRUSR | S_IXUSR) != 0)
            return QString::fromLocal8Bit(std::strerror(m_fd < 0 ? EBADF : errno));
        QProcess process;
        process.setProgram(path);
        process.setArguments(arguments);
        // On failure the file stays executable and locked; the caller has to release and remove
        // it.
        if (!process.startDetached())
            return process.errorString();
        return std::nullopt;
    }

    void exitProcess() override { m_exit(); }

private:
    std::function<void()> m_exit;
    int m_fd = -1;
};

} // namespace

std::unique_ptr<InstallerSystem> makeInstallerSystem(std::function<void()> exitProcess)
{
    return std::make_unique<PosixInstallerSystem>(std::move(exitProcess));
}

} // namespace halvestra

#endif
