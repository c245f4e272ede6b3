/*
 * Reads the account's paired devices, works out which ones wait for confirmation, and carries out
 * confirm and revoke actions. One provider holds the device list and refreshes it when the app
 * returns to the foreground; a second combines that list with the sign-in state into a
 * ContentTrust. An action sends its request, turns the outcome into a message and then refreshes
 * the list, which feeds the trust. The remaining functions choose the wording for errors, content
 * limits and pairing times.
 */
#include "features/account/paired_devices.h"

#include "features/auth/account_api.h"
#include "features/auth/auth_controller.h"
#include "l10n/api_messages.h"
#include "l10n/app_localizations.h"
#include "l10n/date_skeletons.h"
#include "l10n/device_copy.h"
#include "platform/api/api_exception.h"
#include "platform/foreground/app_foreground.h"

#include <QPointer>

namespace halvestra {

namespace {

QCoro::Task<QList<PairedDevice>> readDevices(std::shared_ptr<ApiClient> client)
{
    // Without a client the read succeeds with an empty list instead of failing.
    if (!client)
        co_return QList<PairedDevice>{};
    AccountApi api(std::move(client));
    auto reading = api.devices();
    co_return co_await std::move(reading);
}

QCoro::Task<void> sendDeviceAction(std::shared_ptr<ApiClient> client, DeviceAction action,
                                   QString id)
{
    // Expects a client: runDeviceAction() checks for null before calling.
    AccountApi api(std::move(client));
    auto sending = action == DeviceAction::confirm ? api.confirmDevice(std::move(id))
                                                   : api.revokeDevice(std::move(id));
    co_await std::move(sending);
}

} // namespace

bool isComputer(DevicePlatform platform)
{
    return platform == DevicePlatform::macos || platform == DevicePlatform::windows;
}

bool isPendingFor(const PairedDevice &device, bool canManageOthers)
{
    // The current device is left out, so a device is never offered its own confirmation.
    return canManageOthers && !device.current && device.contentAccess == ContentAccess::limited;
}

ContentTrust contentTrustOf(std::optional<PairedDevice> signedInDevice,
                            const std::optional<QList<PairedDevice>> &devices)
{
    // Until a list has been read, the device from the sign-in stands in and nothing is pending.
    ContentTrust trust{std::move(signedInDevice), {}};
    if (!devices)
        return trust;
    for (const PairedDevice &device : *devices) {
        if (device.current)
            trust.self = device; // the later of two current entries wins
    }
    // Asked only after self was refreshed from the list, so that the newer entry is used instead
    // of the one from the sign-in.
    if (!trust.canManageOthers())
        return trust;
    for (const PairedDevice &device : *devices) {
        if (isPendingFor(device, true))
            trust.pending.append(device);
    }
    return trust;
}

const FutureProvider<QList<PairedDevice>> pairedDevicesProvider(
    [](Ref &ref) {
        auto client = ref.watch(authenticatedClientProvider);
        auto controller = std::make_unique<FutureController<QList<PairedDevice>>>(
            [client] { return readDevices(client); });
        // The listener holds a guarded pointer, since ownership of the controller goes to the
        // caller on return.
        QPointer<FutureController<QList<PairedDevice>>> target = controller.get();
        ref.listen(appForegroundProvider, [target](bool was, bool is) {
            // Only the change from background to foreground triggers a read.
            if (!was && is && target)
                target->refresh();
        });
        return controller;
    },
    {true, "pairedDevices"});

const Provider<ContentTrust> contentTrustProvider(
    [](Ref &ref) {
        const AuthState &auth = ref.watch(authControllerProvider);
        std::optional<PairedDevice> signedInDevice;
        // The device counts only while signed in with an identity; otherwise the trust starts
        // without one.
        if (auth.kind == AuthKind::signedIn && auth.identity)
            signedInDevice = auth.identity->device;
        return contentTrustOf(std::move(signedInDevice), ref.watch(pairedDevicesProvider).value);
    },
    {true, "contentTrust"});

// Returns the message to show, or nothing when there is no client and so nothing was sent. The
// device is held by value across the await, but l10n is a reference that is used afterwards, so
// the caller must keep it alive until the task ends.
QCoro::Task<std::optional<QString>> runDeviceAction(ProviderContainer &container,
                                                    DeviceAction action, PairedDevice device,
                                                    const AppLocalizations &l10n)
{
    auto client = container.read(authenticatedClientProvider);
    if (!client)
        co_return std::nullopt;
    // The container outlives every view: the list is read again even when the view is gone.
    QPointer<ProviderContainer> owner(&container);
    QString message;
    auto sending = sendDeviceAction(client, action, device.id);
    try {
        co_await std::move(sending);
        message = action == DeviceAction::confirm ? l10n.deviceConfirmed(device.name)
                                                  : l10n.deviceDisconnected(device.name);
    } catch (const ApiException &error) {
        // A refusal by the server becomes a message. Other exceptions leave the coroutine and skip
        // the refresh below.
        message = deviceTrustErrorMessage(l10n, error);
    }
    // Runs after a refusal too, so a device reported as not found can drop out of the list.
    if (owner)
        refreshFuture(*owner, pairedDevicesProvider);
    co_return message;
}

QString deviceTrustErrorMessage(const AppLocalizations &l10n, const ApiException &error)
{
    // Upper-casing makes the comparison independent of the case the server sends.
    const QString code = error.code().toUpper();
    if (code == u"MOBILE_DEVICE_CONFIRMATION_FORBIDDEN")
        return l10n.onDevice().deviceTrustForbidden();
    if (code == u"MOBILE_DEVICE_NOT_FOUND")
        return l10n.deviceNotFound();
    return apiErrorMessage(l10n, error);
}

// Picks title and body from the way this device can be confirmed and from how many phones could do
// it. With two phones the names are joined by a comma and the "many" wording is used; with one,
// the "one" wording.
ContentLimitCopy contentLimitCopy(const DeviceCopy &copy, const PairedDevice &self,
                                  const std::optional<QString> &moment)
{
    const QString names = self.confirmingPhones.join(QStringLiteral(", "));
    const qsizetype count = self.confirmingPhones.size();
    ContentLimitCopy result;
    result.title = moment ? copy.contentLimitedNotice(*moment) : copy.contentLimitedNoticeUndated();
    // Without a stated way to confirm, the general body is used and no warning is set.
    if (!self.contentConfirmation) {
        result.body = copy.contentLimitedNoticeBody();
        return result;
    }
    switch (*self.contentConfirmation) {
    case ContentConfirmation::phoneOrPortal:
        // With no phone to name, this falls back to the general body.
        result.body = count == 0   ? copy.contentLimitedNoticeBody()
                      : count == 1 ? copy.contentConfirmBothOne(names)
                                   : copy.contentConfirmBothMany(names);
        break;
    case ContentConfirmation::phone:
        result.body = count == 0   ? copy.contentConfirmPhoneUnnamed()
                      : count == 1 ? copy.contentConfirmPhoneOne(names)
                                   : copy.contentConfirmPhoneMany(names);
        break;
    case ContentConfirmation::portal:
        result.body = copy.contentConfirmPortal();
        break;
    case ContentConfirmation::none:
        // Replaces the title chosen above, because here no confirmation is possible.
        result.title = copy.contentConfirmNoneTitle();
        result.body =
            moment ? copy.contentConfirmNoneBody(*moment) : copy.contentConfirmNoneBodyUndated();
        result.warning = true;
        break;
    }
    return result;
}

QString formatPairingMoment(const AppLocalizations &l10n, const QDateTime &moment,
                            const QDateTime &now)
{
    const QDateTime local = moment.toLocalTime();
    // Both years are taken in local time. In a UTC+1 zone, 23:30 UTC on 31 December already
    // belongs to the new year, so it is shown without a year during that year.
    const bool thisYear = local.date().year() == now.toLocalTime().date().year();
    return formatSkeleton(l10n, local, thisYear ? DateSkeleton::MMMMd : DateSkeleton::yMMMMd) +
           QStringLiteral(", ") + formatSkeleton(l10n, local, DateSkeleton::Hm);
}

} // namespace halvestra
