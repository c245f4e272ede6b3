/*
 * Runs the device actions as coroutines that may outlast the view they began in. Confirming goes
 * straight to runAndTell(), revoking asks first and then takes the same path, and disconnecting
 * this device asks and reports through a callback instead of a snack. Views are watched through
 * QPointer across each wait, while the container is held by reference and must outlive the tasks.
 */
#include "app/screens/account/paired_device_actions.h"

#include "design/pbx_confirm_dialog.h"
#include "design/pbx_snack_dialog.h"
#include "features/account/paired_devices.h"
#include "features/account/this_device.h"
#include "l10n/app_localizations.h"
#include "runtime/async/unawaited.h"

#include <QPointer>
#include <QWidget>

namespace halvestra {

namespace {

QCoro::Task<void> runAndTell(QPointer<QWidget> view, ProviderContainer &container,
                             DeviceAction action, PairedDevice device)
{
    const AppLocalizations &l10n = AppLocalizations::of(view);
    auto running = runDeviceAction(container, action, std::move(device), l10n);
    const std::optional<QString> message = co_await std::move(running);
    // A deleted view loses only the message; the action has already run by then.
    if (message && view)
        showPbxSnack(view, *message);
}

QCoro::Task<void> askThenDisconnect(QWidget *view, ProviderContainer &container,
                                    ThisDeviceQuestion question,
                                    std::function<void(bool refused)> refused)
{
    QPointer<QWidget> alive(view);
    const AppLocalizations &l10n = AppLocalizations::of(view);
    auto asking = showPbxConfirm(view, question.title, question.body, question.confirmLabel,
                                 l10n.cancel(), question.icon, question.points);
    const bool confirmed = co_await std::move(asking);
    // A view deleted while the question was open counts as a no, so nothing is disconnected.
    if (!confirmed || !alive)
        co_return;
    // Clears an earlier refusal before the request starts; no wait lies between the check above
    // and this call, so the view still exists.
    refused(false);
    auto leaving = disconnectThisDevice(container);
    const DisconnectOutcome outcome = co_await std::move(leaving);
    // Other outcomes call nothing, which leaves false as the last answer heard.
    if (outcome == DisconnectOutcome::refused && alive)
        refused(true);
}

} // namespace

QCoro::Task<void> confirmPairedPhone(QWidget *view, ProviderContainer &container,
                                     PairedDevice device)
{
    auto running = runAndTell(view, container, DeviceAction::confirm, std::move(device));
    co_await std::move(running);
}

QCoro::Task<void> revokePairedPhone(QWidget *view, ProviderContainer &container,
                                    PairedDevice device)
{
    QPointer<QWidget> alive(view);
    const AppLocalizations &l10n = AppLocalizations::of(view);
    auto asking =
        showPbxConfirm(view, l10n.deviceDisconnectQuestion(device.name),
                       l10n.deviceDisconnectBody(), l10n.deviceDisconnect(), l10n.cancel());
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !alive)
        co_return;
    // The guarded pointer is passed on, so the view stays watched during the action too.
    auto running = runAndTell(alive, container, DeviceAction::revoke, std::move(device));
    co_await std::move(running);
}

void disconnectThisDeviceAfterAsking(QWidget *view, ProviderContainer &container,
                                     ThisDeviceQuestion question,
                                     std::function<void(bool refused)> refused)
{
    // The question and the callback are moved into the coroutine, which needs them after this
    // function has returned.
    auto disconnecting =
        askThenDisconnect(view, container, std::move(question), std::move(refused));
    unawaited(std::move(disconnecting), ignoreTaskError);
}

} // namespace halvestra
