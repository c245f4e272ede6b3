#pragma once

#include "features/phone/phone_state.h"

#include <QString>

#include <optional>

namespace halvestra {

// Why a call ended, from the SIP stack's end cause, its reason phrase and whether the call had
// been established and ended (rather than failed).
CallEndReason endReasonFor(const std::optional<QString> &cause, bool ended,
                           const std::optional<QString> &reasonPhrase);

// A received CANCEL's Reason value saying the call was picked up on another device: the SIP
// reason with cause 200, or a text about the call completed elsewhere; case and spacing do not
// matter.
bool answeredElsewhere(const std::optional<QString> &reason);

} // namespace halvestra
