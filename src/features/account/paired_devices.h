#pragma once

#include "features/auth/account_models.h"
#include "runtime/providers/future_provider.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace halvestra {

class ApiException;
class AppLocalizations;
class DeviceCopy;

// What this device may see and whom it should confirm.
struct ContentTrust
{
    // This device's record: the signed-in identity's, replaced by the list's current entry.
    std::optional<PairedDevice> self;
    // The other devices waiting for this device's confirmation (empty unless it may manage).
    QList<PairedDevice> pending;

    bool limited() const { return self && self->contentAccess == ContentAccess::limited; }
    bool canManageOthers() const { return self && self->contentAccess != ContentAccess::limited; }
    bool operator==(const ContentTrust &) const = default;
};

// The trust summary from the sign-in state's device record and the last list read, if any.
ContentTrust contentTrustOf(std::optional<PairedDevice> signedInDevice,
                            const std::optional<QList<PairedDevice>> &devices);

// macOS and Windows devices are computers; the others phones.
bool isComputer(DevicePlatform platform);

// Whether a device of the list waits for this device's confirmation.
bool isPendingFor(const PairedDevice &device, bool canManageOthers);

// The devices of the signed-in number in the PBX's order; an empty list when signed out. Read
// again on each return to the foreground and after every confirm or disconnect.
extern const FutureProvider<QList<PairedDevice>> pairedDevicesProvider;
extern const Provider<ContentTrust> contentTrustProvider;

enum class DeviceAction { confirm, revoke };

// Confirms or disconnects another device over the signed-in client, then reads the list again
// (also after a refusal). The snack text of the outcome; none when nobody is signed in. Failures
// other than the PBX's pass on, without a re-read.
QCoro::Task<std::optional<QString>> runDeviceAction(ProviderContainer &container,
                                                    DeviceAction action, PairedDevice device,
                                                    const AppLocalizations &l10n);

// The user text of a refused confirm or disconnect; codes compared in upper case.
QString deviceTrustErrorMessage(const AppLocalizations &l10n, const ApiException &error);

// The wording of this device's limited access.
struct ContentLimitCopy
{
    QString title;
    QString body;
    bool warning = false;
    bool operator==(const ContentLimitCopy &) const = default;
};

ContentLimitCopy contentLimitCopy(const DeviceCopy &copy, const PairedDevice &self,
                                  const std::optional<QString> &moment);

// The moment a device was paired, in local time: "March 5, 14:30" (the year when not this one).
QString formatPairingMoment(const AppLocalizations &l10n, const QDateTime &moment,
                            const QDateTime &now = QDateTime::currentDateTime());

} // namespace halvestra
