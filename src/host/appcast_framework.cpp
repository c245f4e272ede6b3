/*
 * Joins the appcast updater core to the driver that presents updates: core signals become driver
 * calls, and the driver's choices come back through callbacks that download, cancel or install.
 * start() has to run before any check, since it sets the feed source and the driver that the
 * checks use. The feed is resolved again before each check, timed or requested, so a changed
 * address takes effect without a restart. m_downloading and m_reported carry the state of the
 * current download from one signal to the next.
 */
#include "host/appcast_framework.h"

#include "updates/appcast_updater.h"
#include "updates/update_error.h"

#include <QCoreApplication>

namespace halvestra {

AppcastUpdaterSetup AppcastFramework::linuxSetup()
{
    return appcastSetupOfThisBuild(
        QStringLiteral("linux"),
        {QStringLiteral("Halvestra-%1-linux-x64.run"), QStringLiteral("Linux")},
        QStringLiteral("Halvestra-update.run"), {QStringLiteral("--halvestra-update")});
}

AppcastFramework::AppcastFramework()
    : AppcastFramework(linuxSetup(), makeInstallerSystem([] { QCoreApplication::exit(0); }))
{}

AppcastFramework::AppcastFramework(const AppcastUpdaterSetup &setup,
                                   std::unique_ptr<InstallerSystem> system)
    : m_core(std::make_unique<AppcastUpdater>(setup, std::move(system)))
    , m_ownFeed(setup.settings.origin + QStringLiteral("/desktop/linux/appcast.xml"))
{
    m_schedule.setInterval(setup.checkInterval);
    QObject::connect(&m_schedule, &QTimer::timeout, m_core.get(), [this] { checkInBackground(); });
}

AppcastFramework::~AppcastFramework() = default;

bool AppcastFramework::adoptFeed()
{
    // Without an address from m_feed, the appcast under the setup's origin is used. An UpdateError
    // from the core becomes false, so callers decide whether to report it.
    try {
        m_core->adoptFeed(m_feed().value_or(m_ownFeed));
        return true;
    } catch (const UpdateError &) {
        return false;
    }
}

std::optional<QString> AppcastFramework::start(UpdateDriver &driver,
                                               std::function<std::optional<QString>()> feed)
{
    m_feed = std::move(feed);
    // Tested before the driver is stored or the timer started, so a refused feed leaves nothing
    // connected or running.
    if (!adoptFeed())
        return QStringLiteral("Invalid feed");
    m_driver = &driver;
    connectDriver();
    m_schedule.start();
    checkInBackground();
    return std::nullopt;
}

void AppcastFramework::connectDriver()
{
    AppcastUpdater *core = m_core.get();
    QObject::connect(core, &AppcastUpdater::found, core, [this](const AppcastOffer &offer) {
        const UpdateItem item{offer.version,
                              offer.notes.isEmpty() ? std::nullopt : std::optional(offer.notes),
                              quint64(offer.sizeBytes)};
        // The download begins only from this callback; any choice but install leaves the offer
        // where it is.
        m_driver->updateFound(item, [this](UpdateChoice choice) {
            if (choice == UpdateChoice::install)
                m_core->download();
        });
    });
    QObject::connect(core, &AppcastUpdater::notFound, core, [this] { m_driver->noUpdateFound(); });
    QObject::connect(core, &AppcastUpdater::downloadStarted, core, [this] {
        m_downloading = true;
        m_reported = 0;
        m_driver->downloadInitiated([this] { m_core->cancel(); });
    });
    QObject::connect(core, &AppcastUpdater::progress, core,
                     [this](qint64 received, qint64 expected) {
                         // The expected size is announced once, ahead of the first bytes. The core
                         // reports running totals while the driver takes increments: totals of 100
                         // and 250 are passed on as 100 and 150.
                         if (m_reported == 0 && received > 0)
                             m_driver->expectedContentLength(quint64(expected));
                         m_driver->receivedData(quint64(received - m_reported));
                         m_reported = received;
                     });
    QObject::connect(core, &AppcastUpdater::ready, core, [this] {
        // Cleared so that a failure after this point, such as one in the next check, is not
        // reported as a failed download.
        m_downloading = false;
        m_driver->extractionStarted();
        m_driver->readyToInstall([this](UpdateChoice choice) {
            if (choice == UpdateChoice::install)
                install();
        });
    });
    QObject::connect(core, &AppcastUpdater::failed, core, [this](AppcastUpdater::Failure failure) {
        // Read and cleared in one step. Unless the signature failed, the error is put down to the
        // download if one was running, otherwise to the feed.
        const bool download = std::exchange(m_downloading, false);
        const int code = failure == AppcastUpdater::Failure::signature
                             ? signatureInvalid
                             : (download ? downloadFailed : feedUnreadable);
        m_driver->updaterError({QString::fromLatin1(updaterErrorDomain), code, std::nullopt});
    });
    QObject::connect(core, &AppcastUpdater::dismissed, core, [this] {
        m_downloading = false;
        m_driver->dismissInstallation();
    });
}

void AppcastFramework::install()
{
    m_driver->installing();
    try {
        m_core->installAndRelaunch();
    } catch (const UpdateError &) {
        m_driver->updaterError(
            {QString::fromLatin1(updaterErrorDomain), installFailed, std::nullopt});
    }
}

bool AppcastFramework::canCheckForUpdates() const
{
    return !m_core->checking() && !m_core->downloading();
}

void AppcastFramework::checkForUpdates()
{
    if (!adoptFeed()) {
        m_driver->updaterError(
            {QString::fromLatin1(updaterErrorDomain), feedUnreadable, std::nullopt});
        return;
    }
    m_driver->userCheckStarted();
    m_core->check(true);
}

void AppcastFramework::checkInBackground()
{
    // A refused feed ends a background check silently, whereas checkForUpdates() tells the driver.
    if (adoptFeed())
        m_core->check(false);
}

} // namespace halvestra
