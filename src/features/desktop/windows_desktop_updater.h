#pragma once

#include "features/desktop/desktop_updater.h"

#include <memory>

namespace halvestra {

class AppcastUpdater;
struct AppcastUpdaterSetup;
class InstallerSystem;

// The Windows updater: the app reads its appcast, downloads and verifies the installer and
// starts it silently itself; the appcast core does the work, this only reports its events.
class WindowsDesktopUpdater final : public DesktopUpdater
{
    Q_OBJECT
public:
    // The installer's four switches, in the order it is given them.
    static const QStringList installerSwitches;

    // The Windows setup of the core over the given system calls.
    explicit WindowsDesktopUpdater(std::unique_ptr<InstallerSystem> system,
                                   QObject *parent = nullptr);
    WindowsDesktopUpdater(const AppcastUpdaterSetup &setup, std::unique_ptr<InstallerSystem> system,
                          QObject *parent = nullptr);
    ~WindowsDesktopUpdater() override;

    bool supported() const override { return true; }
    QCoro::Task<void> start(QString feedUrl) override;
    QCoro::Task<void> check(bool userInitiated) override;
    QCoro::Task<void> download() override;
    QCoro::Task<void> cancel() override;
    QCoro::Task<void> installAndRelaunch() override;

    static AppcastUpdaterSetup windowsSetup();

private:
    std::unique_ptr<AppcastUpdater> m_core;
};

} // namespace halvestra
