#pragma once

#include <QString>
#include <QStringView>

namespace halvestra {

// The phone's registration and call phase. Nothing depends on the numeric order.
enum class PhoneStatus { idle, connecting, ready, incoming, answering, calling, inCall, error };

// The phone's error conditions. The order is part of the contract: the user texts are looked up
// in it.
enum class PhoneError {
    microphone,
    registrationFailed,
    connectionLost,
    callFailed,
    busy,
    connectionFailed,
    provisioningFailed,
    sessionExpired,
    renewalFailed,
    mediaLost,
    wakeCallLost,
    pbxUnreachable,
    insecureConnection,
};

// Wire strings are the member names ("inCall", "registrationFailed").
QString toWire(PhoneStatus status);
QString toWire(PhoneError error);
// Throw FormatException ("Unknown phone status: x" / "Unknown phone error: x") for any other text.
PhoneStatus parsePhoneStatus(QStringView text);
PhoneError parsePhoneError(QStringView text);

} // namespace halvestra
