/*
 * Maps phone statuses and errors to localized texts and sorts the errors into connection problems
 * and call or device problems. The functions are independent switches without shared state. Both
 * error switches name every PhoneError and have no default, so a compiler that warns about
 * unhandled enum members can point at a newly added one.
 */
#include "features/phone/phone_messages.h"

#include "l10n/app_localizations.h"
#include "l10n/device_copy.h"

namespace halvestra {

QString callProgressLabel(const AppLocalizations &l10n, PhoneStatus status)
{
    switch (status) {
    case PhoneStatus::incoming:
        return l10n.phoneIncomingCall();
    case PhoneStatus::calling:
        return l10n.phoneCalling();
    // Six statuses end here, idle, ready and error among them, so the label alone does not show
    // that a call is under way.
    default:
        return l10n.phoneConnecting();
    }
}

QString phoneErrorMessage(const AppLocalizations &l10n, PhoneError error)
{
    switch (error) {
    case PhoneError::microphone:
        return l10n.onDevice().errorMicrophone();
    case PhoneError::registrationFailed:
        return l10n.phoneErrorRegistrationFailed();
    case PhoneError::connectionLost:
        return l10n.phoneErrorConnectionLost();
    case PhoneError::callFailed:
        return l10n.phoneErrorCallFailed();
    case PhoneError::busy:
        return l10n.phoneErrorBusy();
    case PhoneError::connectionFailed:
        return l10n.phoneErrorConnectionFailed();
    case PhoneError::provisioningFailed:
        return l10n.phoneErrorProvisioningFailed();
    case PhoneError::sessionExpired:
        return l10n.phoneErrorSessionExpired();
    case PhoneError::renewalFailed:
        return l10n.phoneErrorRenewalFailed();
    case PhoneError::mediaLost:
        return l10n.phoneErrorMediaLost();
    case PhoneError::wakeCallLost:
        return l10n.phoneErrorWakeCallLost();
    case PhoneError::pbxUnreachable:
        return l10n.phoneErrorPbxUnreachable();
    case PhoneError::insecureConnection:
        return l10n.onDevice().errorInsecureCalls();
    }
    // Reached only by a value that is none of the enum's members; the text is then a null QString.
    return {};
}

std::optional<bool> pbxConnectionError(std::optional<PhoneError> error)
{
    // No error gives an empty optional, which is not the same as false: callers must test for a
    // value first, as false means a call or device error.
    if (!error)
        return std::nullopt;
    switch (*error) {
    case PhoneError::registrationFailed:
    case PhoneError::connectionLost:
    case PhoneError::connectionFailed:
    case PhoneError::provisioningFailed:
    case PhoneError::renewalFailed:
    case PhoneError::pbxUnreachable:
    case PhoneError::sessionExpired:
    case PhoneError::insecureConnection:
        return true;
    case PhoneError::microphone:
    case PhoneError::callFailed:
    case PhoneError::busy:
    case PhoneError::mediaLost:
    case PhoneError::wakeCallLost:
        return false;
    }
    return std::nullopt;
}

} // namespace halvestra
