#include "app/desktop_updates/update_view_content.h"

#include "l10n/app_localizations.h"
#include "l10n/date_skeletons.h"
#include "l10n/desktop_update_texts.h"
#include "l10n/byte_sizes.h"

#include <cmath>

namespace halvestra {

namespace {

using P = DesktopUpdatePhase;

QString offeredVersion(const DesktopUpdateState &state)
{
    return state.offer ? state.offer->version : QString();
}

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

void fillAvailable(UpdatePanelContent &content, const AppLocalizations &l10n,
                   const DesktopUpdateState &state, bool callActive, const QString &appVersion,
                   const QString &localeTag)
{
    const DesktopUpdateTexts texts(l10n);
    const QString version = offeredVersion(state);
    content.title = texts.offerTitle(version);
    if (!appVersion.isEmpty()) {
        content.subtitle = texts.youHave(appVersion);
        if (state.offer && state.offer->sizeBytes) {
            content.subtitle += QLatin1Char(' ') +
                                texts.downloadSize(formatBytes(*state.offer->sizeBytes, localeTag));
        }
    }
    content.body = UpdatePanelContent::Body::notes;
    content.changes = state.offer ? state.offer->changes() : QStringList();
    if (content.changes.isEmpty())
        content.changes = {texts.fixesAndImprovements()};
    content.callNotice = callActive;
    content.noticeTitle = callActive ? texts.afterCallTitle() : texts.restartsAfterDownloadTitle();
    content.noticeText = callActive ? texts.afterCallText() : texts.restartsAfterDownloadText();
    content.buttons = {outlined(texts.notNow(), UpdateAction::close),
                       filled(callActive ? texts.afterCallButton() : texts.updateAndRestart(),
                              UpdateAction::update)};
}

} // namespace

UpdatePanelContent updatePanelContent(const AppLocalizations &l10n, const DesktopUpdateState &state,
                                      bool callActive, const QString &appVersion,
                                      const QString &localeTag)
{
    const DesktopUpdateTexts texts(l10n);
    UpdatePanelContent content;
    const QString version = offeredVersion(state);
    const auto failedButtons = [&] {
        return QList<UpdateButton>{outlined(texts.close(), UpdateAction::dismissAndClose),
                                   filled(l10n.tryAgain(), UpdateAction::retry)};
    };
    switch (state.phase) {
    case P::available:
        fillAvailable(content, l10n, state, callActive, appVersion, localeTag);
        break;
    case P::downloading: {
        content.title = texts.downloadingTitle(version);
        content.body = UpdatePanelContent::Body::downloading;
        content.text = texts.keepWorking();
        content.progress = state.progress();
        content.progressName = texts.downloadingTitle(version);
        if (const auto total = downloadTotal(state)) {
            content.progressLine = texts.progressOf(formatBytes(state.received, localeTag),
                                                    formatBytes(*total, localeTag));
        }
        content.buttons = {outlined(l10n.cancel(), UpdateAction::cancelDownload)};
        break;
    }
    case P::waitingForCall:
        content.title = texts.afterCallTitle();
        content.body = UpdatePanelContent::Body::text;
        content.text = texts.waitingBody(version);
        content.buttons = {outlined(texts.close(), UpdateAction::close)};
        break;
    case P::countdown:
        content.title = texts.restartsIn(state.secondsLeft);
        content.body = UpdatePanelContent::Body::text;
        content.text = texts.checkedBody(version);
        content.buttons = {outlined(l10n.cancel(), UpdateAction::stopCountdown),
                           filled(texts.restartNow(), UpdateAction::restartNow)};
        break;
    case P::ready:
        content.title = texts.readyTitle(version);
        content.body = UpdatePanelContent::Body::text;
        content.text = texts.checkedBody(version);
        content.buttons = {outlined(texts.close(), UpdateAction::close),
                           filled(texts.restartNow(), UpdateAction::restartNow, !callActive)};
        break;
    case P::installing:
        content.title = texts.restarting();
        content.body = UpdatePanelContent::Body::installing;
        content.text = texts.installingBody(version);
        break;
    case P::failed:
        content.failure = true;
        content.body = UpdatePanelContent::Body::text;
        if (state.failure == DesktopUpdateFailure::signature) {
            content.title = texts.rejectedTitle();
            content.text = texts.rejectedBody();
        } else {
            content.title = texts.failedTitle();
            content.text = state.failure == DesktopUpdateFailure::network
                               ? texts.failedNetworkBody(appVersion)
                               : texts.failedOtherBody(appVersion);
        }
        content.buttons = failedButtons();
        break;
    default:
        content.title = texts.generalTitle();
        content.body = UpdatePanelContent::Body::general;
        content.text = texts.generalBody();
        content.buttons = {outlined(texts.close(), UpdateAction::close)};
        break;
    }
    return content;
}

std::optional<UpdateNudgeContent> updateNudgeContent(const AppLocalizations &l10n,
                                                     const DesktopUpdateState &state)
{
    const DesktopUpdateTexts texts(l10n);
    if (state.phase == P::available && state.offer && !state.nudged) {
        return UpdateNudgeContent{
            texts.versionAvailableTitle(state.offer->version),
            texts.nudgeOfferBody(),
            false,
            {outlined(texts.later(), UpdateAction::dismiss),
             filled(texts.whatsNewAndUpdate(), UpdateAction::dismissAndOpen)}};
    }
    if (state.phase == P::countdown) {
        return UpdateNudgeContent{texts.restartsIn(state.secondsLeft),
                                  texts.checkedBody(offeredVersion(state)),
                                  true,
                                  {outlined(l10n.cancel(), UpdateAction::stopCountdown),
                                   filled(texts.restartNow(), UpdateAction::restartNow)}};
    }
    return std::nullopt;
}

QString updateRailLabel(const AppLocalizations &l10n, const DesktopUpdateState &state)
{
    const DesktopUpdateTexts texts(l10n);
    if (state.phase == P::downloading) {
        if (const auto progress = state.progress())
            return QString::number(std::lround(*progress * 100)) + QLatin1Char('%');
    }
    return texts.railLabel();
}

QString updateRailName(const AppLocalizations &l10n, const DesktopUpdateState &state)
{
    const DesktopUpdateTexts texts(l10n);
    return state.offer ? texts.versionAvailableTitle(state.offer->version) : texts.railLabel();
}

UpdateSettingsContent updateSettingsContent(const AppLocalizations &l10n,
                                            const DesktopUpdateState &state, bool supported,
                                            const QString &appVersion)
{
    const DesktopUpdateTexts texts(l10n);
    const QString name = QStringLiteral("Halvestra");
    if (!supported) {
        return {name,
                appVersion.isEmpty() ? std::nullopt : std::optional(texts.appVersion(appVersion)),
                std::nullopt};
    }
    UpdateSettingsContent content;
    content.title = appVersion.isEmpty() ? name : name + QLatin1Char(' ') + appVersion;
    if (state.phase == P::checking) {
        content.body = texts.checking();
    } else if (state.phase == P::upToDate && state.checkedAt) {
        content.body = texts.latestCheckedAt(
            formatSkeleton(l10n, state.checkedAt->toLocalTime(), DateSkeleton::Hm));
    } else if (state.phase == P::checkFailed) {
        content.body = texts.checkFailed();
    } else if (state.pending() && state.offer) {
        content.body = texts.versionAvailableLine(state.offer->version);
    } else {
        content.body = texts.generalBody();
    }
    content.control = state.pending() ? filled(texts.update(), UpdateAction::openDialog)
                                      : outlined(texts.checkForUpdates(), UpdateAction::checkNow,
                                                 state.phase != P::checking);
    return content;
}

} // namespace halvestra
