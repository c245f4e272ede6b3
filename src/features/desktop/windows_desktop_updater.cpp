/*
 * Adapts AppcastUpdater to the DesktopUpdater interface. Operations are forwarded to the core, and
 * the core's signals are emitted again as updateEvent values, so outcomes reach listeners as
 * events and not through the returned tasks. The signals are connected in the constructor, before
 * start can be called.
 */
#include "features/desktop/windows_desktop_updater.h"

#include "updates/appcast_updater.h"

namespace halvestra {

// Initialized at run time, so windowsSetup() must not be called from another file's static
// initializer, where this list might still be empty.
const QStringList WindowsDesktopUpdater::installerSwitches = {
    QStringLiteral("/VERYSILENT"), QStringLiteral("/SUPPRESSMSGBOXES"),
    QStringLiteral("/NORESTART"), QStringLiteral("/HALVESTRAUPDATE=1")};

AppcastUpdaterSetup WindowsDesktopUpdater::windowsSetup()
{
    return appcastSetupOfThisBuild(
        QStringLiteral("windows"),
        {QStringLiteral("Halvestra-%1-x64.exe"), QStringLiteral("Windows")},
        QStringLiteral("Halvestra-setup.exe"), installerSwitches);
}

// Delegates to the constructor below, so the signal wiring exists once.
WindowsDesktopUpdater::WindowsDesktopUpdater(std::unique_ptr<InstallerSystem> system,
                                             QObject *parent)
    : WindowsDesktopUpdater(windowsSetup(), std::move(system), parent)
{}

WindowsDesktopUpdater::WindowsDesktopUpdater(const AppcastUpdaterSetup &setup,
                                             std::unique_ptr<InstallerSystem> system,
                                             QObject *parent)
    : DesktopUpdater(parent)
    , m_core(std::make_unique<AppcastUpdater>(setup, std::move(system)))
{
    // Used only to make the connections; m_core keeps the ownership.
    AppcastUpdater *core = m_core.get();
    connect(core, &AppcastUpdater::found, this, [this](const AppcastOffer &offer) {
        Q_EMIT updateEvent(DesktopUpdateFound{{offer.version, offer.notes, offer.sizeBytes}});
    });
    connect(core, &AppcastUpdater::notFound, this,
            [this] { Q_EMIT updateEvent(DesktopUpdateNotFound{}); });
    connect(core, &AppcastUpdater::progress, this, [this](qint64 received, qint64 expected) {
        Q_EMIT updateEvent(DesktopUpdateProgress{received, expected});
    });
    connect(core, &AppcastUpdater::ready, this,
            [this] { Q_EMIT updateEvent(DesktopUpdateReady{}); });
    connect(core, &AppcastUpdater::failed, this, [this](AppcastUpdater::Failure failure) {
        // Only a signature failure keeps its own kind; any other failure of the core is reported
        // as a network one.
        Q_EMIT updateEvent(DesktopUpdateFailed{failure == AppcastUpdater::Failure::signature
                                                   ? DesktopUpdateFailure::signature
                                                   : DesktopUpdateFailure::network});
    });
    connect(core, &AppcastUpdater::dismissed, this,
            [this] { Q_EMIT updateEvent(DesktopUpdateDismissed{}); });
}

// Defined here, where AppcastUpdater is complete: the header only declares it, and unique_ptr
// needs the full type to delete it.
WindowsDesktopUpdater::~WindowsDesktopUpdater() = default;

QCoro::Task<void> WindowsDesktopUpdater::start(QString feedUrl)
{
    m_core->start(feedUrl);
    co_return;
}

QCoro::Task<void> WindowsDesktopUpdater::check(bool userInitiated)
{
    m_core->check(userInitiated);
    co_return;
}

// The task is done as soon as the core's call returns; progress, readiness and failure come
// through updateEvent.
QCoro::Task<void> WindowsDesktopUpdater::download()
{
    m_core->download();
    co_return;
}

QCoro::Task<void> WindowsDesktopUpdater::cancel()
{
    m_core->cancel();
    co_return;
}

QCoro::Task<void> WindowsDesktopUpdater::installAndRelaunch()
{
    m_core->installAndRelaunch();
    co_return;
}

} // namespace halvestra
