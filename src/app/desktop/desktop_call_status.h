#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace halvestra {

class AppLocalizations;
struct PhoneState;

// The call's status for the window's title: "Incoming call" while ringing; "Call" (or
// "Consultation" during a consultation for a transfer) with ", " and the running time once the
// call has a connection time; none without a call.
std::optional<QString> desktopCallStatus(const AppLocalizations &l10n, const PhoneState &phone,
                                         const QDateTime &now);

} // namespace halvestra
