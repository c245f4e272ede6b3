/*
 * Takes an app update from the check through the download to the restart, and holds the restart
 * back while a call is active. Commands and call changes set the phase and start updater
 * operations; the updater answers with events, which handle turns into the next phase. When the
 * update is ready, onReady chooses between waiting for the call, counting down and relaunching at
 * once. m_restartAfterCall remembers a call seen since the download began, and
 * m_autoDownloadAfterRetry carries a retry from its check on to the download.
 */
#include "features/desktop/desktop_update_controller.h"

#include "features/desktop/desktop_updater.h"
#include "features/phone/phone_controller.h"
#include "runtime/async/unawaited.h"
#include "runtime/clock/app_clock_provider.h"
#include "runtime/platform_capabilities.h"
#include "runtime/storage/pending_writes.h"
#include "updates/update_settings.h"

#include <QPointer>

namespace halvestra {

namespace {

constexpr int countdownSeconds = 8;
// As long as quitting waits for store writes still in flight: the restart ends the process too.
constexpr std::chrono::milliseconds restartWriteGrace{2000};

// Joins several lambdas into one object with an overloaded call operator, so std::visit picks the
// one for the event held. An alternative without a handler fails to compile.
template<class... Ts>
struct Overloaded : Ts...
{
    using Ts::operator()...;
};

} // namespace

DesktopUpdateController::DesktopUpdateController(Seams seams)
    : m_seams(std::move(seams))
{
    connect(m_seams.updater.get(), &DesktopUpdater::updateEvent, this,
            &DesktopUpdateController::handle);
}

DesktopUpdateController::~DesktopUpdateController() = default;

bool DesktopUpdateController::supported() const
{
    return m_seams.updater->supported();
}

void DesktopUpdateController::begin(const QString &feedUrl)
{
    // A start that fails is ignored and leaves the phase as it is.
    if (supported())
        unawaited(m_seams.updater->start(feedUrl), ignoreTaskError);
}

void DesktopUpdateController::change(const std::function<void(DesktopUpdateState &)> &edit)
{
    // Edits a copy and publishes it with one setState, so fields that belong together change
    // together.
    DesktopUpdateState next = state();
    edit(next);
    setState(std::move(next));
}

void DesktopUpdateController::guarded(QCoro::Task<void> operation)
{
    // The operation can fail after the controller is gone, so the handler checks this pointer
    // before it touches the state.
    const QPointer<DesktopUpdateController> self(this);
    unawaited(std::move(operation), [self](std::exception_ptr) {
        if (self && self->isAlive()) {
            self->change([](DesktopUpdateState &s) {
                s.phase = DesktopUpdatePhase::failed;
                s.failure = DesktopUpdateFailure::other;
            });
        }
    });
}

void DesktopUpdateController::backgroundCheck()
{
    // Unlike guarded, an exception here does not move the phase to failed.
    unawaited(m_seams.updater->check(false), ignoreTaskError);
}

void DesktopUpdateController::handle(const DesktopUpdateEvent &event)
{
    if (!isAlive())
        return;
    using P = DesktopUpdatePhase;
    std::visit(Overloaded{
                   [this](const DesktopUpdateChecking &) {
                       // A pending update keeps its phase; a check reported in the meantime must
                       // not replace it.
                       if (!state().pending())
                           change([](DesktopUpdateState &s) { s.phase = P::checking; });
                   },
                   [this](const DesktopUpdateFound &found) {
                       change([&](DesktopUpdateState &s) {
                           // The nudge mark belongs to one version: after 2.1 was dismissed,
                           // finding 2.1 again keeps the mark, and finding 2.2 clears it.
                           if (!s.offer || s.offer->version != found.offer.version)
                               s.nudged = false;
                           s.phase = P::available;
                           s.offer = found.offer;
                           s.checkedAt = m_seams.clock();
                           s.failure.reset();
                       });
                       // Runs after the change above because update() returns unless the phase is
                       // available. The exchange clears the flag first, so one retry leads to one
                       // download and later offers wait for the user.
                       if (std::exchange(m_autoDownloadAfterRetry, false))
                           update();
                   },
                   [this](const DesktopUpdateNotFound &) {
                       // The retry ends here; a flag left set would download a later offer
                       // unasked.
                       m_autoDownloadAfterRetry = false;
                       change([&](DesktopUpdateState &s) {
                           s.phase = P::upToDate;
                           s.checkedAt = m_seams.clock();
                       });
                   },
                   [this](const DesktopUpdateDownloadStarted &) {
                       change([](DesktopUpdateState &s) { s.phase = P::downloading; });
                   },
                   [this](const DesktopUpdateProgress &progress) {
                       change([&](DesktopUpdateState &s) {
                           s.phase = P::downloading;
                           s.received = progress.received;
                           // An event without a total keeps the last known one.
                           if (progress.expected)
                               s.expected = progress.expected;
                       });
                   },
                   [this](const DesktopUpdateReady &) { onReady(); },
                   [this](const DesktopUpdateInstalling &) {
                       m_countdown.cancel();
                       change([](DesktopUpdateState &s) { s.phase = P::installing; });
                   },
                   [this](const DesktopUpdateFailed &failed) {
                       const P phase = state().phase;
                       // A background check that fails does not bother the user.
                       if (phase == P::idle || phase == P::upToDate || phase == P::checkFailed ||
                           phase == P::available)
                           return;
                       m_countdown.cancel();
                       m_autoDownloadAfterRetry = false;
                       change([&](DesktopUpdateState &s) {
                           // A failed check with no offer known becomes checkFailed. With an offer
                           // from before, as in a retry after a failed download, it becomes
                           // failed, the phase in which retry works again.
                           s.phase = phase == P::checking && !s.offer ? P::checkFailed : P::failed;
                           s.failure = failed.failure;
                       });
                   },
                   [this](const DesktopUpdateDismissed &) {
                       if (state().phase != P::downloading)
                           return;
                       change([](DesktopUpdateState &s) {
                           s.phase = P::idle;
                           s.received = 0;
                           s.expected.reset();
                       });
                       // The offer is still stored but the phase is idle, so a new check is what
                       // can make it available again.
                       backgroundCheck();
                   },
               },
               event);
}

void DesktopUpdateController::onReady()
{
    // A call active now comes first. One that began during the download and is already over leads
    // to the countdown, and with no call since the download began the restart follows at once.
    if (m_seams.callActive()) {
        m_restartAfterCall = true;
        change([](DesktopUpdateState &s) { s.phase = DesktopUpdatePhase::waitingForCall; });
    } else if (m_restartAfterCall) {
        startCountdown();
    } else {
        relaunch();
    }
}

void DesktopUpdateController::startCountdown()
{
    // An earlier timer is stopped before it is replaced, so two cannot count at once.
    m_countdown.cancel();
    change([](DesktopUpdateState &s) {
        s.phase = DesktopUpdatePhase::countdown;
        s.secondsLeft = countdownSeconds;
    });
    m_countdown = m_seams.timers->periodic(std::chrono::seconds(1), [this] { tick(); });
}

void DesktopUpdateController::tick()
{
    // From 8, the first seven ticks write 7 down to 1; the eighth finds 0 and relaunches, so 0
    // never appears in the state.
    const int next = state().secondsLeft - 1;
    if (next <= 0) {
        m_countdown.cancel();
        relaunch();
        return;
    }
    change([next](DesktopUpdateState &s) { s.secondsLeft = next; });
}

void DesktopUpdateController::relaunch()
{
    m_countdown.cancel();
    // Asked again because a call may have begun since the restart was decided. In waitingForCall,
    // the end of the call starts a countdown through callActiveChanged.
    if (m_seams.callActive()) {
        change([](DesktopUpdateState &s) { s.phase = DesktopUpdatePhase::waitingForCall; });
        return;
    }
    // Set before the flush, so the phase already shows installing while writes settle, and
    // restartNow and stopCountdown no longer act.
    change([](DesktopUpdateState &s) { s.phase = DesktopUpdatePhase::installing; });
    guarded(flushAndInstall());
}

QCoro::Task<void> DesktopUpdateController::flushAndInstall()
{
    // Only copies are used after the wait: the controller may be gone by then.
    const std::shared_ptr<DesktopUpdater> updater = m_seams.updater;
    const std::shared_ptr<PendingWrites> writes = m_seams.writes;
    // Must come before the install: the relaunch would cut off writes still in flight.
    if (writes)
        co_await writes->settle(restartWriteGrace);
    co_await updater->installAndRelaunch();
}

void DesktopUpdateController::checkNow()
{
    if (state().pending())
        return;
    // Set before the check starts, so a failure event finds the checking phase; handle drops
    // failures that arrive in idle or upToDate.
    change([](DesktopUpdateState &s) { s.phase = DesktopUpdatePhase::checking; });
    guarded(m_seams.updater->check(true));
}

void DesktopUpdateController::update()
{
    if (state().phase != DesktopUpdatePhase::available)
        return;
    // Assigned rather than only raised, so a mark from an earlier download does not carry over.
    // callActiveChanged raises it if a call begins later.
    m_restartAfterCall = m_seams.callActive();
    change([](DesktopUpdateState &s) {
        s.phase = DesktopUpdatePhase::downloading;
        s.received = 0;
        s.expected.reset();
        s.failure.reset();
    });
    guarded(m_seams.updater->download());
}

void DesktopUpdateController::cancelDownload()
{
    // The phase is left alone here; handle resets it when the updater reports the dismissal.
    if (state().phase == DesktopUpdatePhase::downloading)
        guarded(m_seams.updater->cancel());
}

void DesktopUpdateController::retry()
{
    if (state().phase != DesktopUpdatePhase::failed)
        return;
    // A retry begins with a new check, not with the download. The found event uses this flag to go
    // on by itself; a failure that handle records clears it.
    m_autoDownloadAfterRetry = true;
    change([](DesktopUpdateState &s) {
        s.phase = DesktopUpdatePhase::checking;
        s.failure.reset();
    });
    guarded(m_seams.updater->check(true));
}

void DesktopUpdateController::dismiss()
{
    // Kept aside because the edit moves the phase away from failed, and the check below depends on
    // it. In any other phase only the nudge is marked.
    const bool wasFailed = state().phase == DesktopUpdatePhase::failed;
    change([wasFailed](DesktopUpdateState &s) {
        if (wasFailed) {
            s.phase = DesktopUpdatePhase::idle;
            s.failure.reset();
        }
        s.nudged = true;
    });
    if (wasFailed)
        backgroundCheck();
}

void DesktopUpdateController::stopCountdown()
{
    if (state().phase != DesktopUpdatePhase::countdown)
        return;
    m_countdown.cancel();
    // In ready, restartNow still works, and the end of a later call does not start a new
    // countdown.
    change([](DesktopUpdateState &s) { s.phase = DesktopUpdatePhase::ready; });
}

void DesktopUpdateController::restartNow()
{
    const DesktopUpdatePhase phase = state().phase;
    // Returning here leaves the phase unchanged, whereas relaunch would turn it into
    // waitingForCall during a call.
    if (m_seams.callActive() ||
        (phase != DesktopUpdatePhase::countdown && phase != DesktopUpdatePhase::ready))
        return;
    relaunch();
}

void DesktopUpdateController::callActiveChanged(bool active)
{
    const DesktopUpdatePhase phase = state().phase;
    // During a download a call only leaves a mark, which onReady reads even when the call has
    // ended by then.
    if (active && phase == DesktopUpdatePhase::downloading) {
        m_restartAfterCall = true;
    } else if (active && phase == DesktopUpdatePhase::countdown) {
        // The remaining seconds are not kept: a countdown interrupted at 3 starts again from 8
        // after the call.
        m_countdown.cancel();
        change([](DesktopUpdateState &s) { s.phase = DesktopUpdatePhase::waitingForCall; });
    } else if (!active && phase == DesktopUpdatePhase::waitingForCall) {
        startCountdown();
    }
}

const Provider<bool> desktopCallActiveProvider(
    [](Ref &ref) {
        const PhoneState &phone = ref.watch(phoneControllerProvider);
        switch (phone.status) {
        case PhoneStatus::incoming:
        case PhoneStatus::answering:
        case PhoneStatus::calling:
        case PhoneStatus::inCall:
            return true;
        default:
            // A transfer under way counts as an active call even when the phone's status alone
            // does not.
            return phone.transferStatus != TransferStatus::idle;
        }
    },
    {false, "desktopCallActiveProvider"});

const Provider<DesktopUpdateClock> desktopUpdateClockProvider(
    [](Ref &) -> DesktopUpdateClock { return [] { return QDateTime::currentDateTime(); }; },
    {false, "desktopUpdateClockProvider"});

const Provider<QString> desktopUpdateFeedProvider(
    [](Ref &ref) {
        const bool windows = ref.watch(platformCapabilitiesProvider).os == AppOs::windows;
        return UpdateSettings::ofThisBuild().origin +
               (windows ? QStringLiteral("/desktop/windows/appcast.xml")
                        : QStringLiteral("/desktop/macos/appcast.xml"));
    },
    {false, "desktopUpdateFeedProvider"});

const ControllerProvider<DesktopUpdateController> desktopUpdateControllerProvider(
    [](Ref &ref) {
        // Kept so that callActive reads the provider at each decision; a value read once here
        // would be stale as soon as a call began or ended.
        ProviderContainer *container = &ref.container();
        auto controller = std::make_unique<DesktopUpdateController>(DesktopUpdateController::Seams{
            ref.watch(desktopUpdaterProvider),
            [container] { return container->read(desktopCallActiveProvider); },
            ref.read(desktopUpdateClockProvider),
            ref.read(appClockProvider),
            ref.read(pendingWritesProvider),
        });
        const QPointer<DesktopUpdateController> built(controller.get());
        ref.listen(desktopCallActiveProvider, [built](bool, bool active) {
            if (built && built->isAlive())
                built->callActiveChanged(active);
        });
        // Comes last, when the updater's events are connected and the call listener is in place,
        // so nothing that starting sets off is missed.
        controller->begin(ref.read(desktopUpdateFeedProvider));
        return controller;
    },
    {false, "desktopUpdateControllerProvider"});

} // namespace halvestra
