#pragma once

#include "host/update_framework.h"

#include <QTimer>

#include <memory>

namespace halvestra {

class AppcastUpdater;
struct AppcastUpdaterSetup;
class InstallerSystem;

// The Linux update framework: our appcast updater, checking at start and every six hours.
// Packages are "<v>/Halvestra-<v>-linux-x64.run" beside the feed, downloaded into a private
// folder; a verified one becomes owner-executable only when it starts, detached and without a
// shell, with the single argument "--halvestra-update", and then the app exits with 0.
class AppcastFramework final : public UpdateFramework
{
public:
    // The Linux setup over this machine's calls; the exit lets the event loop end.
    AppcastFramework();
    AppcastFramework(const AppcastUpdaterSetup &setup, std::unique_ptr<InstallerSystem> system);
    ~AppcastFramework() override;

    static AppcastUpdaterSetup linuxSetup();

    std::optional<QString> start(UpdateDriver &driver,
                                 std::function<std::optional<QString>()> feed) override;
    bool canCheckForUpdates() const override;
    void checkForUpdates() override;
    void checkInBackground() override;

private:
    bool adoptFeed();
    void connectDriver();
    void install();

    std::unique_ptr<AppcastUpdater> m_core;
    UpdateDriver *m_driver = nullptr;
    std::function<std::optional<QString>()> m_feed;
    QString m_ownFeed;
    QTimer m_schedule;
    bool m_downloading = false;
    qint64 m_reported = 0;
};

} // namespace halvestra
