/*
 * Turns an update state into plain data for four views: the dialog, the floating card, the rail
 * tile and the settings row. Each function reads the state passed in and keeps nothing between
 * calls, so a view asks again after a change. Buttons carry an UpdateAction instead of a callback,
 * which leaves running the action to the code that builds the widgets. Texts come from the
 * localizations object, and which texts and buttons appear is decided mainly by the phase.
 */
#include "app/desktop_updates/update_view_content.h"

#include "l10n/app_localizations.h"
#include "l10n/byte_sizes.h"
#include "l10n/date_skeletons.h"

#include <cmath>

namespace halvestra {

namespace {

using P = DesktopUpdatePhase;

QString offeredVersion(const DesktopUpdateState &state)
{
    return state.offer ? state.offer->version : QString();
}

// The size held in the state wins over the one announced in the offer. The result is empty when
// neither is known, and callers then leave the size out.
std::optional<qint64> downloadTotal(const DesktopUpdateState &state)
{
    return state.expected ? state.expected : (state.offer ? state.offer->sizeBytes : std::nullopt);
}

UpdateButton outlined(const QString &label, UpdateAction action, bool enabled = true)
{
    return {label, false, action, enabled};
}

UpdateButton filled(const QString &label, UpdateAction action, bool enabled = true)
{
    return {label, true, action, enabled};
}

// Fills the dialog for an offered update. An active call changes the notice and the label of the
// main button, but the action stays UpdateAction::update in both cases, so the label alone
// promises nothing about timing to the controller.
void fillAvailable(UpdatePanelContent &content, const AppLocalizations &l10n,
                   const DesktopUpdateState &state, bool callActive, const QString &appVersion,
                   const QString &localeTag)
{
    const QString version = offeredVersion(state);
    content.title = l10n.updateOfferTitle(version);
    // The download size is appended to the installed-version sentence, so without an app version
    // the subtitle stays empty even when the offer has a size.
    if (!appVersion.isEmpty()) {
        content.subtitle = l10n.updateYouHave(appVersion);
        if (state.offer && state.offer->sizeBytes) {
            content.subtitle +=
                QLatin1Char(' ') +
                l10n.updateDownloadSize(formatBytes(*state.offer->sizeBytes, localeTag));
        }
    }
    content.body = UpdatePanelContent::Body::notes;
    content.changes = state.offer ? state.offer->changes() : QStringList();
    // An offer without notes, or no offer at all, still shows one generic line, so the notes body
    // is never empty.
    if (content.changes.isEmpty())
        content.changes = {l10n.updateFixesAndImprovements()};
    content.callNotice = callActive;
    content.noticeTitle =
        callActive ? l10n.updateAfterCallTitle() : l10n.updateRestartsAfterDownloadTitle();
    content.noticeText =
        callActive ? l10n.updateAfterCallText() : l10n.updateRestartsAfterDownloadText();
    content.buttons = {outlined(l10n.updateNotNow(), UpdateAction::close),
                       filled(callActive ? l10n.updateAfterCallButton() : l10n.updateAndRestart(),
                              UpdateAction::update)};
}

} // namespace

UpdatePanelContent updatePanelContent(const AppLocalizations &l10n, const DesktopUpdateState &state,
                                      bool callActive, const QString &appVersion,
                                      const QString &localeTag)
{
    UpdatePanelContent content;
    const QString version = offeredVersion(state);
    // Closing a failed update also dismisses it, unlike the plain close used by the waiting and
    // ready phases, which leaves the controller untouched.
    const auto failedButtons = [&] {
        return QList<UpdateButton>{outlined(l10n.updateClose(), UpdateAction::dismissAndClose),
                                   filled(l10n.tryAgain(), UpdateAction::retry)};
    };
    // Phases without a case of their own, such as checking, upToDate and checkFailed, reach the
    // default branch and get the general text with a single close button.
    switch (state.phase) {
    case P::available:
        fillAvailable(content, l10n, state, callActive, appVersion, localeTag);
        break;
    case P::downloading: {
        content.title = l10n.updateDownloadingTitle(version);
        content.body = UpdatePanelContent::Body::downloading;
        content.text = l10n.updateKeepWorking();
        // An empty progress is passed on as it is. The progress line depends on the total instead,
        // so the two are decided separately.
        content.progress = state.progress();
        content.progressName = l10n.updateDownloadingTitle(version);
        if (const auto total = downloadTotal(state)) {
            content.progressLine = l10n.updateProgressOf(formatBytes(state.received, localeTag),
                                                         formatBytes(*total, localeTag));
        }
        content.buttons = {outlined(l10n.cancel(), UpdateAction::cancelDownload)};
        break;
    }
    case P::waitingForCall:
        content.title = l10n.updateAfterCallTitle();
        content.body = UpdatePanelContent::Body::text;
        content.text = l10n.updateWaitingBody(version);
        content.buttons = {outlined(l10n.updateClose(), UpdateAction::close)};
        break;
    case P::countdown:
        content.title = l10n.updateRestartsIn(state.secondsLeft);
        content.body = UpdatePanelContent::Body::text;
        content.text = l10n.updateCheckedBody(version);
        content.buttons = {outlined(l10n.cancel(), UpdateAction::stopCountdown),
                           filled(l10n.updateRestartNow(), UpdateAction::restartNow)};
        break;
    case P::ready:
        content.title = l10n.updateReadyTitle(version);
        content.body = UpdatePanelContent::Body::text;
        content.text = l10n.updateCheckedBody(version);
        // During a call the restart button stays visible but disabled, so the layout does not
        // change when the call ends.
        content.buttons = {outlined(l10n.updateClose(), UpdateAction::close),
                           filled(l10n.updateRestartNow(), UpdateAction::restartNow, !callActive)};
        break;
    // No buttons are set here, so the list stays empty and the dialog offers no action while
    // installing.
    case P::installing:
        content.title = l10n.updateRestarting();
        content.body = UpdatePanelContent::Body::installing;
        content.text = l10n.updateInstallingBody(version);
        break;
    case P::failed:
        content.failure = true;
        content.body = UpdatePanelContent::Body::text;
        // A signature failure has its own title and text. The other failures share one title and
        // differ only in whether the text speaks of the network, and those texts also receive the
        // current app version.
        if (state.failure == DesktopUpdateFailure::signature) {
            content.title = l10n.updateRejectedTitle();
            content.text = l10n.updateRejectedBody();
        } else {
            content.title = l10n.updateFailedTitle();
            content.text = state.failure == DesktopUpdateFailure::network
                               ? l10n.updateFailedNetworkBody(appVersion)
                               : l10n.updateFailedOtherBody(appVersion);
        }
        content.buttons = failedButtons();
        break;
    default:
        content.title = l10n.updateGeneralTitle();
        content.body = UpdatePanelContent::Body::general;
        content.text = l10n.updateGeneralBody();
        content.buttons = {outlined(l10n.updateClose(), UpdateAction::close)};
        break;
    }
    return content;
}

// The card exists in two phases only. An offer shows it until the state is marked as nudged, while
// a countdown shows it regardless of that mark.
std::optional<UpdateNudgeContent> updateNudgeContent(const AppLocalizations &l10n,
                                                     const DesktopUpdateState &state)
{
    if (state.phase == P::available && state.offer && !state.nudged) {
        return UpdateNudgeContent{
            l10n.updateVersionAvailableTitle(state.offer->version),
            l10n.updateNudgeOfferBody(),
            false,
            {outlined(l10n.updateLater(), UpdateAction::dismiss),
             filled(l10n.updateWhatsNewAndUpdate(), UpdateAction::dismissAndOpen)}};
    }
    if (state.phase == P::countdown) {
        // The text changes with secondsLeft, so this card is marked live and must be asked for
        // again as the seconds pass.
        return UpdateNudgeContent{l10n.updateRestartsIn(state.secondsLeft),
                                  l10n.updateCheckedBody(offeredVersion(state)),
                                  true,
                                  {outlined(l10n.cancel(), UpdateAction::stopCountdown),
                                   filled(l10n.updateRestartNow(), UpdateAction::restartNow)}};
    }
    return std::nullopt;
}

QString updateRailLabel(const AppLocalizations &l10n, const DesktopUpdateState &state)
{
    // Shows a rounded percentage when the fraction is known: 0.426 becomes 42.6, then "43%". A
    // download without a known fraction falls through to the ordinary label.
    if (state.phase == P::downloading) {
        if (const auto progress = state.progress())
            return QString::number(std::lround(*progress * 100)) + QLatin1Char('%');
    }
    return l10n.updateRailLabel();
}

QString updateRailName(const AppLocalizations &l10n, const DesktopUpdateState &state)
{
    return state.offer ? l10n.updateVersionAvailableTitle(state.offer->version)
                       : l10n.updateRailLabel();
}

UpdateSettingsContent updateSettingsContent(const AppLocalizations &l10n,
                                            const DesktopUpdateState &state, bool supported,
                                            const QString &appVersion)
{
    const QString name = QStringLiteral("Halvestra");
    // Without update support the row shows only the name and, if known, the version. The missing
    // control means there is nothing to press.
    if (!supported) {
        return {name,
                appVersion.isEmpty() ? std::nullopt
                                     : std::optional(l10n.updateAppVersion(appVersion)),
                std::nullopt};
    }
    UpdateSettingsContent content;
    content.title = appVersion.isEmpty() ? name : name + QLatin1Char(' ') + appVersion;
    // The order matters: the first matching branch supplies the body, so a running check hides an
    // available version. An upToDate state without a check time does not match its branch and
    // moves on to the later ones.
    if (state.phase == P::checking) {
        content.body = l10n.updateChecking();
    } else if (state.phase == P::upToDate && state.checkedAt) {
        content.body = l10n.updateLatestCheckedAt(
            formatSkeleton(l10n, state.checkedAt->toLocalTime(), DateSkeleton::Hm));
    } else if (state.phase == P::checkFailed) {
        content.body = l10n.updateCheckFailed();
    } else if (state.pending() && state.offer) {
        content.body = l10n.updateVersionAvailableLine(state.offer->version);
    } else {
        content.body = l10n.updateGeneralBody();
    }
    // A pending update opens the dialog from here instead of starting directly. Otherwise the
    // button checks for updates and is disabled while a check is already running.
    content.control = state.pending() ? filled(l10n.updateButton(), UpdateAction::openDialog)
                                      : outlined(l10n.updateCheckButton(), UpdateAction::checkNow,
                                                 state.phase != P::checking);
    return content;
}

} // namespace halvestra
