#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace halvestra {

// The operating-system calls an updater needs around a verified package: a private folder to
// download into, a lock that keeps the verified file from changing, the detached start of the
// package and the end of this process.
class InstallerSystem
{
public:
    virtual ~InstallerSystem();

    // Creates the folder (and its parents) readable by this user only; false when it cannot.
    virtual bool preparePrivateFolder(const QString &path) = 0;
    // Opens the file so that nobody can change it while it waits; false when it cannot.
    virtual bool lock(const QString &path) = 0;
    virtual void release() = 0;
    virtual bool locked() const = 0;
    // Starts the locked file as its own process with exactly these arguments (no shell);
    // the system's description of the failure when it cannot.
    virtual std::optional<QString> startDetached(const QString &path,
                                                 const QStringList &arguments) = 0;
    // Ends this process with exit code 0 once the package runs.
    virtual void exitProcess() = 0;
};

// This machine's form: POSIX calls on Linux; the Win32 calls on a Windows build. The exit
// step is given by the owner (the host lets its event loop end, so its own writes finish).
std::unique_ptr<InstallerSystem> makeInstallerSystem(std::function<void()> exitProcess);

} // namespace halvestra
