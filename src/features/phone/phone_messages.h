#pragma once

#include "features/phone/phone_status.h"

#include <QString>

#include <optional>

namespace halvestra {

class AppLocalizations;

// The short progress text of the status line and call screens: ringing here, dialling out, or
// connecting for every other status.
QString callProgressLabel(const AppLocalizations &l10n, PhoneStatus status);

// The user text of a phone error; the microphone and insecure-address texts name the device.
QString phoneErrorMessage(const AppLocalizations &l10n, PhoneError error);

// Whether the error is a problem of the connection to the PBX (true) or of a call or the device
// (false); none when there is no error.
std::optional<bool> pbxConnectionError(std::optional<PhoneError> error);

} // namespace halvestra
