/*
 * Turns a queue state into banners, made without a parent, so the caller must place them. The
 * command failure comes first and the runtime status second, one banner at most for each, so the
 * list holds two at most.
 */
#include "app/screens/queues/queue_notices.h"

#include "design/pbx_button.h"
#include "design/pbx_decision_banner.h"
#include "design/pbx_icon.h"
#include "design/pbx_icon_tile.h"
#include "design/pbx_info_banner.h"
#include "features/queues/queue_work_state.h"
#include "l10n/app_localizations.h"

namespace halvestra {

namespace {

// The button is the connection's context too, so the callback can't run once the button is
// destroyed.
QWidget *dangerBanner(const QString &text, const QString &retryLabel,
                      const std::function<void()> &retry)
{
    auto *button = new PbxButton(PbxButtonKind::outlined, retryLabel);
    QObject::connect(button, &PbxButton::clicked, button, retry);
    return new PbxDecisionBanner(text, QString(), lucide::triangleAlert, PbxTileTone::destructive,
                                 {button}, true);
}

} // namespace

QList<QWidget *> queueNotices(QWidget *context, const QueueWorkState &state,
                              std::function<void()> retry)
{
    const AppLocalizations &l10n = AppLocalizations::of(context);
    QList<QWidget *> notices;
    // Stays null without loaded work or a failed queue id; the text for all queues is then used
    // instead of one with a name. The pointer is used only within this call.
    const QueueEntry *failedQueue =
        state.work && state.failedQueueId ? state.work->queueById(*state.failedQueueId) : nullptr;
    if (state.failure) {
        switch (*state.failure) {
        case QueueCommandFailure::notConfirmed:
            notices.append(dangerBanner(failedQueue ? l10n.queueNotConfirmedOne(failedQueue->name)
                                                    : l10n.queueNotConfirmedAll(),
                                        l10n.retry(), retry));
            break;
        case QueueCommandFailure::rejected:
            notices.append(dangerBanner(l10n.queueRejected(), l10n.retry(), retry));
            break;
        case QueueCommandFailure::conflict:
            // A conflict gets a plain banner without a retry button, unlike the two failures
            // above.
            notices.append(new PbxInfoBanner(l10n.queueConflict(), QString(), lucide::refreshCw));
            break;
        }
    }
    // Without loaded work there is no runtime status to read; a failure can still have been
    // reported above.
    if (state.work) {
        if (state.work->runtimeStatus == QueueRuntimeStatus::unavailable)
            notices.append(
                new PbxInfoBanner(l10n.queueRuntimeUnavailable(), QString(), lucide::phoneOff));
        else if (state.work->runtimeStatus == QueueRuntimeStatus::waitingForActivation)
            notices.append(
                new PbxInfoBanner(l10n.queueWaitingForActivation(), QString(), lucide::hourglass));
    }
    return notices;
}

} // namespace halvestra
