/*
 * Implements the installer system for Windows by converting Qt strings to wide strings, with
 * native separators in paths to open or start, and passing them to the Win32 wrappers. One handle
 * is the whole lock state: lock fills it, release and the destructor empty it, and locked only
 * tests it.
 */
#include "updates/installer_system.h"

#ifdef _WIN32

#include "updates/win32_calls.h"

#include <QDir>

namespace halvestra {

namespace {

// The Win32 form: the verified installer stays open for reading only until it starts.
class Win32InstallerSystem final : public InstallerSystem
{
public:
    explicit Win32InstallerSystem(std::function<void()> exit)
        : m_exit(std::move(exit))
    {}
    ~Win32InstallerSystem() override { release(); }

    bool preparePrivateFolder(const QString &path) override { return QDir().mkpath(path); }

    bool lock(const QString &path) override
    {
        // An earlier lock is dropped first so that its handle does not leak; if the new open
        // fails, nothing stays locked.
        release();
        m_handle = win32::lockForReading(QDir::toNativeSeparators(path).toStdWString());
        return m_handle != nullptr;
    }

    void release() override
    {
        win32::releaseLock(m_handle);
        // Cleared so that a second release, such as the destructor's, does not close the same
        // handle twice.
        m_handle = nullptr;
    }

    bool locked() const override { return m_handle != nullptr; }

    std::optional<QString> startDetached(const QString &path, const QStringList &arguments) override
    {
        std::vector<std::wstring> wide;
        for (const QString &argument : arguments)
            wide.push_back(argument.toStdWString());
        const unsigned long error =
            win32::startDetached(QDir::toNativeSeparators(path).toStdWString(), wide);
        if (error != 0)
            return QStringLiteral("Cannot start installer (%1)").arg(error);
        return std::nullopt;
    }

    void exitProcess() override
    {
        // The callback has to run first, because the Win32 exit does not return.
        m_exit();
        win32::exitProcess(0);
    }

private:
    std::function<void()> m_exit;
    void *m_handle = nullptr;
};

} // namespace

std::unique_ptr<InstallerSystem> makeInstallerSystem(std::function<void()> exitProcess)
{
    return std::make_unique<Win32InstallerSystem>(std::move(exitProcess));
}

} // namespace halvestra

#endif
