/*
 * Drives the update controller through its phases without a window, a real updater or real time. A
 * Flow builds the controller over a scripted updater, a call flag and a manual clock; steps then
 * mix user actions, updater events, calls and clock advances, and the resulting state and recorded
 * operations are compared. Most behaviour sits in one table where each row starts from a fresh
 * Flow and names the phase it must end in. The last tests cover starting, an unsupported updater,
 * and the values worked out from the state and the offer.
 */
#include "features/desktop/desktop_update_controller.h"

#include "scripted_updater.h"
#include "support/clock/manual_clock.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

using namespace halvestra;
using namespace std::chrono_literals;
using P = DesktopUpdatePhase;

namespace {

const DesktopUpdateOffer offer{QStringLiteral("2.4.0"), QStringLiteral("- Faster\n* Safer"), 1000};

// The controller over a scripted updater, a call flag the test flips and a manual clock.
struct Flow
{
    std::shared_ptr<ScriptedUpdater> updater = std::make_shared<ScriptedUpdater>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    // Read by the controller whenever it asks whether a call is active. Changing it alone tells
    // the controller nothing; setCall() also notifies it.
    bool call = false;
    std::unique_ptr<DesktopUpdateController> controller;

    Flow()
    {
        // The functions capture this Flow's address, so a Flow must stay where it was built.
        controller = std::make_unique<DesktopUpdateController>(DesktopUpdateController::Seams{
            updater, [this] { return call; }, [this] { return clock->now(); }, clock, nullptr});
        // Begins at once, so each Flow already has a "start" line in its operations.
        controller->begin(QStringLiteral("https://downloads.example/desktop/macos/appcast.xml"));
    }
    const DesktopUpdateState &state() const { return controller->state(); }
    void report(const DesktopUpdateEvent &event) { updater->report(event); }
    void setCall(bool active)
    {
        // The flag changes before the notification, so a controller that asks during it gets the
        // same answer.
        call = active;
        controller->callActiveChanged(active);
    }
    // Found, update, downloaded: the ready handling decides what follows.
    void downloadWith(bool callAtStart, bool callDuring)
    {
        report(DesktopUpdateFound{offer});
        // Set before update(), so a call can already be running when the download begins.
        setCall(callAtStart);
        controller->update();
        if (callDuring)
            setCall(true);
        // Any call is over before the update is ready. What follows therefore depends on whether
        // there was a call during the download, not on one still going on.
        setCall(false);
        report(DesktopUpdateReady{});
    }
    bool installed() const { return updater->operations.contains(QStringLiteral("install")); }
};

// A row of the table: the steps to take, the phase they must end in, and further checks where the
// phase alone does not tell enough.
struct PhaseCase
{
    const char *name;
    std::function<void(Flow &)> steps;
    P phase;
    std::function<void(const Flow &)> also = {};
};

class PhaseTable : public ::testing::TestWithParam<PhaseCase>
{};

TEST_P(PhaseTable, EndsInThePhase)
{
    Flow flow;
    GetParam().steps(flow);
    EXPECT_EQ(flow.state().phase, GetParam().phase);
    // An empty function means that the row has no further checks, and calling it would throw.
    if (GetParam().also)
        GetParam().also(flow);
}

const PhaseCase phaseCases[] = {
    {"CheckNowFromIdleShowsChecking", [](Flow &f) { f.controller->checkNow(); }, P::checking,
     [](const Flow &f) {
         EXPECT_TRUE(f.updater->operations.contains(QStringLiteral("check user")));
     }},
    {"CheckNowWhilePendingDoesNothing",
     [](Flow &f) {
         f.report(DesktopUpdateFound{offer});
         f.controller->checkNow();
     },
     P::available,
     [](const Flow &f) {
         EXPECT_FALSE(f.updater->operations.contains(QStringLiteral("check user")));
     }},
    {"CheckNowFromCheckFailed",
     [](Flow &f) {
         // A failed check must not block the next one: the second checkNow() goes back to
         // checking.
         f.controller->checkNow();
         f.report(DesktopUpdateFailed{DesktopUpdateFailure::network});
         f.controller->checkNow();
     },
     P::checking},
    {"FailureWhileCheckingWithoutOfferIsCheckFailed",
     [](Flow &f) {
         f.controller->checkNow();
         f.report(DesktopUpdateFailed{DesktopUpdateFailure::network});
     },
     P::checkFailed,
     [](const Flow &f) { EXPECT_EQ(f.state().failure, DesktopUpdateFailure::network); }},
    {"FailureWhileRetryingWithOfferIsFailed",
     [](Flow &f) {
         // The second failure comes while the retry is checking. Since there is an offer it ends
         // in failed, not in checkFailed as it would without one.
         f.report(DesktopUpdateFound{offer});
         f.controller->update();
         f.report(DesktopUpdateFailed{DesktopUpdateFailure::signature});
         f.controller->retry();
         f.report(DesktopUpdateFailed{DesktopUpdateFailure::network});
     },
     P::failed},
    {"BackgroundFailureInAvailableIsIgnored",
     [](Flow &f) {
         // With an offer merely on show, no user action is under way that could have failed, so
         // the offer stays as it is.
         f.report(DesktopUpdateFound{offer});
         f.report(DesktopUpdateFailed{DesktopUpdateFailure::network});
     },
     P::available},
    {"NotFoundKeepsTheOffer",
     [](Flow &f) {
         f.report(DesktopUpdateFound{offer});
         f.report(DesktopUpdateNotFound{});
     },
     P::upToDate,
     [](const Flow &f) {
         // The phase says up to date while the earlier offer is kept, and the time of the check is
         // taken from the manual clock.
         EXPECT_EQ(f.state().offer, offer);
         EXPECT_EQ(f.state().checkedAt, f.clock->now());
     }},
    {"CheckingWhilePendingIsIgnored",
     [](Flow &f) {
         f.report(DesktopUpdateFound{offer});
         f.report(DesktopUpdateChecking{});
     },
     P::available},
    {"DownloadWithoutAnyCallRestartsAtOnce", [](Flow &f) { f.downloadWith(false, false); },
     P::installing, [](const Flow &f) { EXPECT_TRUE(f.installed()); }},
    {"CallDuringDownloadCountsDown", [](Flow &f) { f.downloadWith(false, true); }, P::countdown,
     [](const Flow &f) {
         EXPECT_EQ(f.state().secondsLeft, 8);
         EXPECT_FALSE(f.installed());
     }},
    {"CallWhenDownloadBeganCountsDown", [](Flow &f) { f.downloadWith(true, false); }, P::countdown},
    {"ReadyDuringCallWaits",
     [](Flow &f) {
         f.report(DesktopUpdateFound{offer});
         f.controller->update();
         // Only the flag is set, without a notification, so this shows that the controller asks
         // about calls itself when the update is ready.
         f.call = true;
         f.report(DesktopUpdateReady{});
     },
     P::waitingForCall},
    {"CountdownRunsOutAndInstalls",
     [](Flow &f) {
         f.downloadWith(false, true);
         // One second short of the end: 8 - 7 = 1, and nothing is installed until the next
         // advance.
         f.clock->advance(7s);
         EXPECT_EQ(f.state().secondsLeft, 1);
         EXPECT_FALSE(f.installed());
         f.clock->advance(1s);
     },
     P::installing, [](const Flow &f) { EXPECT_TRUE(f.installed()); }},
    {"CallDuringCountdownWaitsAndItsEndStartsAgainAt8",
     [](Flow &f) {
         f.downloadWith(false, true);
         // The countdown stands at 5 when the call comes. The 20 seconds spent in the call do not
         // count, and its end starts again from 8 instead of going on from 5.
         f.clock->advance(3s);
         f.setCall(true);
         EXPECT_EQ(f.state().phase, P::waitingForCall);
         f.clock->advance(20s);
         f.setCall(false);
     },
     P::countdown,
     [](const Flow &f) {
         EXPECT_EQ(f.state().secondsLeft, 8);
         EXPECT_FALSE(f.installed());
     }},
    {"StopCountdownGivesReady",
     [](Flow &f) {
         f.downloadWith(false, true);
         f.controller->stopCountdown();
         // Well past the 8 seconds, so a timer left running would have installed by now.
         f.clock->advance(20s);
     },
     P::ready,
     [](const Flow &f) {
         EXPECT_FALSE(f.installed());
         EXPECT_EQ(f.clock->activeTimers(), 0);
     }},
    {"StopCountdownElsewhereDoesNothing",
     [](Flow &f) {
         f.report(DesktopUpdateFound{offer});
         f.controller->stopCountdown();
     },
     P::available},
    {"RestartNowDuringCallDoesNothing",
     [](Flow &f) {
         // The countdown is stopped to reach ready, the phase in which restartNow() would
         // otherwise install.
         f.downloadWith(false, true);
         f.controller->stopCountdown();
         // Again the flag alone: restartNow() has to ask for itself whether a call is active.
         f.call = true;
         f.controller->restartNow();
     },
     P::ready, [](const Flow &f) { EXPECT_FALSE(f.installed()); }},
    {"ReadyStaysReadyWhenTheCallEnds",
     [](Flow &f) {
         f.downloadWith(false, true);
         f.controller->stopCountdown();
         // Once the countdown has been stopped, a later call neither moves the phase to waiting
         // nor brings the countdown back when it ends.
         f.setCall(true);
         f.setCall(false);
     },
     P::ready},
    {"RestartNowInReadyInstalls",
     [](Flow &f) {
         f.downloadWith(false, true);
         f.controller->stopCountdown();
         f.controller->restartNow();
     },
     P::installing, [](const Flow &f) { EXPECT_TRUE(f.installed()); }},
    {"RetryDownloadsWhenFoundAgain",
     [](Flow &f) {
         f.report(DesktopUpdateFound{offer});
         f.controller->update();
         f.report(DesktopUpdateFailed{DesktopUpdateFailure::network});
         // A retry checks again first and remembers that a download is wanted. When the version is
         // found again the download starts without another update(), which makes two downloads in
         // all.
         f.controller->retry();
         EXPECT_EQ(f.state().phase, P::checking);
         f.report(DesktopUpdateFound{offer});
     },
     P::downloading,
     [](const Flow &f) { EXPECT_EQ(f.updater->operations.count(QStringLiteral("download")), 2); }},
    {"PlainCheckNowDoesNotDownload",
     [](Flow &f) {
         // The counterpart of the retry: after a plain check, finding a version only offers it.
         f.controller->checkNow();
         f.report(DesktopUpdateFound{offer});
     },
     P::available,
     [](const Flow &f) {
         EXPECT_FALSE(f.updater->operations.contains(QStringLiteral("download")));
     }},
    {"DismissInFailedReturnsToIdleAndChecks",
     [](Flow &f) {
         f.report(DesktopUpdateFound{offer});
         f.controller->update();
         f.report(DesktopUpdateFailed{DesktopUpdateFailure::signature});
         f.controller->dismiss();
     },
     P::idle,
     [](const Flow &f) {
         EXPECT_FALSE(f.state().failure);
         // Dismissing the failure also marks the offer as seen.
         EXPECT_TRUE(f.state().nudged);
         EXPECT_EQ(f.updater->operations.last(), QStringLiteral("check background"));
     }},
    {"DismissInAvailableOnlyMarksSeen",
     [](Flow &f) {
         f.report(DesktopUpdateFound{offer});
         f.controller->dismiss();
     },
     P::available, [](const Flow &f) { EXPECT_TRUE(f.state().nudged); }},
    {"SameVersionKeepsNudged",
     [](Flow &f) {
         // Whether an offer has been seen goes with its version: the same one reported again keeps
         // the mark, while the next row shows another version clearing it.
         f.report(DesktopUpdateFound{offer});
         f.controller->dismiss();
         f.report(DesktopUpdateFound{offer});
     },
     P::available, [](const Flow &f) { EXPECT_TRUE(f.state().nudged); }},
    {"NewVersionResetsNudged",
     [](Flow &f) {
         f.report(DesktopUpdateFound{offer});
         f.controller->dismiss();
         f.report(DesktopUpdateFound{{QStringLiteral("2.5.0"), {}, 10}});
     },
     P::available, [](const Flow &f) { EXPECT_FALSE(f.state().nudged); }},
    {"DismissedWhileDownloadingChecksAgain",
     [](Flow &f) {
         f.report(DesktopUpdateFound{offer});
         f.controller->update();
         f.report(DesktopUpdateProgress{300, 1000});
         f.controller->cancelDownload();
         // Cancelling only asks the updater. The phase stays at downloading until the updater
         // reports the dismissal.
         EXPECT_EQ(f.state().phase, P::downloading);
         f.report(DesktopUpdateDismissed{});
     },
     P::idle,
     [](const Flow &f) {
         // The 300 of 1000 bytes from the dropped download must not show up in the next one.
         EXPECT_EQ(f.state().received, 0);
         EXPECT_FALSE(f.state().expected);
         EXPECT_EQ(f.updater->operations.mid(f.updater->operations.size() - 2),
                   (QStringList{QStringLiteral("cancel"), QStringLiteral("check background")}));
     }},
    {"ProgressWithoutTotalKeepsTheKnownOne",
     [](Flow &f) {
         f.report(DesktopUpdateFound{offer});
         f.controller->update();
         f.report(DesktopUpdateProgress{100, 400});
         // No total comes with this report, so the 400 from the report before it stays, and 200 /
         // 400 gives 0.5.
         f.report(DesktopUpdateProgress{200, std::nullopt});
     },
     P::downloading,
     [](const Flow &f) {
         EXPECT_EQ(f.state().expected, 400);
         EXPECT_DOUBLE_EQ(*f.state().progress(), 0.5);
     }},
    {"GuardedFailureGivesOther",
     [](Flow &f) {
         f.report(DesktopUpdateFound{offer});
         // Set after the start and the offer, so the download is the first operation to be
         // refused. The exception ends as a failure of kind other and does not leave update().
         f.updater->failOperations = true;
         f.controller->update();
     },
     P::failed, [](const Flow &f) { EXPECT_EQ(f.state().failure, DesktopUpdateFailure::other); }},
    {"InstallingCancelsTheCountdown",
     [](Flow &f) {
         f.downloadWith(false, true);
         // The updater may begin installing by itself while the countdown runs. The timer has to
         // go then, or it would fire during the install.
         f.report(DesktopUpdateInstalling{});
     },
     P::installing, [](const Flow &f) { EXPECT_EQ(f.clock->activeTimers(), 0); }},
};

INSTANTIATE_TEST_SUITE_P(UpdateController, PhaseTable, ::testing::ValuesIn(phaseCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(UpdateController, StartsTheUpdaterWithTheFeed)
{
    Flow flow;
    EXPECT_EQ(
        flow.updater->operations,
        QStringList{QStringLiteral("start https://downloads.example/desktop/macos/appcast.xml")});
}

TEST(UpdateController, UnsupportedStaysIdleAndStartsNothing)
{
    auto updater = std::make_shared<ScriptedUpdater>();
    // Has to be set before begin(), which then asks nothing of the updater and leaves the state at
    // its defaults.
    updater->isSupported = false;
    DesktopUpdateController controller({updater, [] { return false; }, [] { return QDateTime(); },
                                        std::make_shared<ManualClock>(), nullptr});
    controller.begin(QStringLiteral("https://downloads.example/feed.xml"));
    EXPECT_FALSE(controller.supported());
    EXPECT_TRUE(updater->operations.isEmpty());
    EXPECT_EQ(controller.state(), DesktopUpdateState{});
}

TEST(UpdateState, ProgressAndPending)
{
    DesktopUpdateState state;
    EXPECT_FALSE(state.pending());
    state.offer = DesktopUpdateOffer{QStringLiteral("1.0.0"), {}, 0};
    state.phase = P::downloading;
    // There is neither a reported total nor a usable size in the offer, so no fraction can be
    // worked out and progress() is empty.
    state.received = 10;
    EXPECT_TRUE(state.pending());
    EXPECT_FALSE(state.progress()) << "a total of 0 is indeterminate";
    // 10 of 5 bytes would be 2.0, so the fraction is held at 1.0. The reported total is used here
    // in place of the offer's 0.
    state.expected = 5;
    EXPECT_DOUBLE_EQ(*state.progress(), 1.0) << "clamped";
}

TEST(UpdateState, ChangesDropBulletsAndBlankLines)
{
    // Blank lines are dropped before the bullets are removed. The empty second line vanishes, but
    // " -" is not blank and stays as an empty entry once its bullet is gone. "*Second" shows that
    // a bullet needs no space after it.
    const DesktopUpdateOffer notes{
        QStringLiteral("1.0.0"), QStringLiteral("  - First \n\n*Second\nThird\n -\n"), {}};
    EXPECT_EQ(notes.changes(), (QStringList{QStringLiteral("First"), QStringLiteral("Second"),
                                            QStringLiteral("Third"), QString()}));
}

} // namespace
