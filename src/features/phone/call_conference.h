#pragma once

#include <QString>

#include <functional>

namespace halvestra {

// The conference room a call goes to: a room of the PBX, or the ad-hoc room a merge made.
struct CallConference
{
    QString number;           // what is dialled to enter the room
    bool pinRequired = false; // the room asks for a PIN

    bool operator==(const CallConference &) const = default;
};

// One byte (0 to 255) from a secure random source.
using RandomByteSource = std::function<quint8()>;

// The system's cryptographically secure source.
quint8 secureRandomByte();

// Six decimal digits, each from one byte; bytes of 250 and above are drawn again so that every
// digit is equally likely.
QString newAdHocConferenceCode(const RandomByteSource &nextByte);

// The number of an ad-hoc room: "*88" followed by its code.
QString adHocConferenceNumber(const QString &code);

} // namespace halvestra
