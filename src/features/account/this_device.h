#pragma once

#include <QCoroTask>

namespace halvestra {

class ProviderContainer;

enum class DisconnectOutcome { notSignedIn, disconnected, refused };

// Tells the PBX that this device leaves its number, then signs out as the user's own doing
// (session store cleared, collaboration data wiped, no session-ended notice). Refused when the
// PBX said no or did not answer: the device stays signed in. Other failures pass on.
QCoro::Task<DisconnectOutcome> disconnectThisDevice(ProviderContainer &container);

} // namespace halvestra
