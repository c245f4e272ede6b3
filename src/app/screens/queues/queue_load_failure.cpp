/*
 * Builds an empty state whose icon tells an offline problem from any other, while the text is the
 * same for both.
 */
#include "app/screens/queues/queue_load_failure.h"

#include "design/pbx_empty_state.h"
#include "design/pbx_icon.h"
#include "features/queues/queue_work_controller.h"
#include "l10n/app_localizations.h"
#include "runtime/async/unawaited.h"

namespace halvestra {

PbxEmptyState *newQueueLoadFailure(const QueueWorkState &state,
                                   QPointer<QueueWorkController> controller, QWidget *parent)
{
    const AppLocalizations &l10n = AppLocalizations::of(parent);
    auto *empty = new PbxEmptyState(
        state.problem == QueueWorkProblem::offline ? lucide::wifiOff : lucide::triangleAlert,
        l10n.queueLoadFailedTitle(), l10n.queueLoadFailedBody(), parent);
    empty->setAction(
        l10n.tryAgain(),
        [controller] {
            // The controller may be gone by the time of the tap, which then does nothing. The load
            // is not awaited and its errors are ignored.
            if (controller)
                unawaited(controller->load(), ignoreTaskError);
        },
        lucide::refreshCw);
    return empty;
}

} // namespace halvestra
