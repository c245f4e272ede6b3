#pragma once

#include "features/desktop/desktop_update_event.h"
#include "features/desktop/desktop_update_state.h"
#include "runtime/clock/app_clock.h"
#include "runtime/providers/controller.h"
#include "runtime/providers/provider_container.h"

#include <QCoroTask>

#include <functional>
#include <memory>

namespace halvestra {

class DesktopUpdater;
class PendingWrites;

// The current local time as the update flow reads it (replaceable in tests).
using DesktopUpdateClock = std::function<QDateTime()>;

// Runs the update flow: turns the updater's events into the phase the views show, and never
// restarts the app during a call: an update ready during a call waits for its end, and
// whenever a call was involved the restart is announced with an 8-second countdown that a new
// call stops.
class DesktopUpdateController : public StateController<DesktopUpdateState>
{
    Q_OBJECT
public:
    struct Seams
    {
        std::shared_ptr<DesktopUpdater> updater;
        std::function<bool()> callActive;
        DesktopUpdateClock clock;
        std::shared_ptr<AppClock> timers;
        // Settled before the restart, so writes still in flight are not lost with the process.
        std::shared_ptr<PendingWrites> writes;
    };

    explicit DesktopUpdateController(Seams seams);
    ~DesktopUpdateController() override;

    bool supported() const;
    // Starts the updater with the feed; its failure is ignored.
    void begin(const QString &feedUrl);

    void checkNow();
    void update();
    void cancelDownload();
    void retry();
    void dismiss();
    void stopCountdown();
    void restartNow();

    void callActiveChanged(bool active);

private:
    void handle(const DesktopUpdateEvent &event);
    void onReady();
    void startCountdown();
    void tick();
    void relaunch();
    QCoro::Task<void> flushAndInstall();
    void guarded(QCoro::Task<void> operation);
    void backgroundCheck();
    void change(const std::function<void(DesktopUpdateState &)> &edit);

    Seams m_seams;
    AppTimer m_countdown;
    bool m_restartAfterCall = false;
    bool m_autoDownloadAfterRetry = false;
};

extern const ControllerProvider<DesktopUpdateController> desktopUpdateControllerProvider;
// True while a call rings, is set up or runs, or a transfer is under way.
extern const Provider<bool> desktopCallActiveProvider;
extern const Provider<DesktopUpdateClock> desktopUpdateClockProvider;
// The feed of this platform on the download server of the build's settings.
extern const Provider<QString> desktopUpdateFeedProvider;

} // namespace halvestra
