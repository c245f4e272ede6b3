#pragma once

#include "features/phone/call_conference.h"
#include "features/phone/phone_status.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace halvestra {

// Progress of a blind transfer, a consultation or an added person (not the file transfers).
enum class TransferStatus { idle, dialing, consulting, completing };

// Why the last transfer, consultation or add-person failed.
enum class TransferError { holdFailed, transferFailed, addFailed, conferenceFailed };

// Why a second leg is dialled: consult before an attended transfer, or add a person.
enum class ConsultationPurpose { transfer, conference };

// Why the engine says a call ended.
enum class CallEndReason {
    normal,
    canceled,
    answeredElsewhere,
    busy,
    microphone,
    media,
    connection,
    failed
};

// The phone's registration and call state; the phone controller is its only writer. Changing
// a field is copying the value and assigning it: an unset optional is "none".
struct PhoneState
{
    PhoneStatus status = PhoneStatus::idle;
    std::optional<PhoneError> error;
    // The other party as shown: the name given when calling, the caller's name or number, or
    // the conference label after an add-person merge.
    std::optional<QString> remoteName;
    std::optional<QString> remoteNumber;
    std::optional<QDateTime> connectedAt; // drives the call clock
    bool isMuted = false;
    bool isHeld = false; // held from this side
    bool isSpeakerOn = false;
    TransferStatus transferStatus = TransferStatus::idle;
    std::optional<TransferError> transferError;
    std::optional<QString> transferTarget; // the target's label, else its number
    ConsultationPurpose consultationPurpose = ConsultationPurpose::transfer;
    std::optional<QDateTime> consultationStartedAt;
    std::optional<QDateTime> consultationConnectedAt;
    std::optional<CallConference> conference;
    bool answeringWake = false; // a push-woken call is being answered (mobile only)

    // Every control that places a call is enabled by it.
    bool canDial() const;
    // A call is ringing, being placed, answered or talked on.
    bool hasCallStatus() const;
    bool showsCallScreen() const;

    // Only the status and the error; every call field back at its default.
    static PhoneState withoutCall(PhoneStatus status,
                                  std::optional<PhoneError> error = std::nullopt);

    bool operator==(const PhoneState &) const = default;
};

} // namespace halvestra
