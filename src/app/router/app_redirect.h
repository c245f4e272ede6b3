#pragma once

#include "features/auth/sign_in_status.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace halvestra {

// Everything the redirect reads, taken at the moment of the call.
struct RedirectInputs
{
    SignInPhase signIn = SignInPhase::loading;
    bool pairingLinkPending = false;
    bool showsCallScreen = false;
    bool callMinimised = false;
    bool desktop = false;
    bool chatEnabled = false;  // false while the collaboration status is unknown
    bool filesEnabled = false; // likewise
    bool noticePending = false;
    bool linkUnavailable = false;
};

// The pages anyone may see while signed out.
bool isPublicLocation(QStringView location);
// Detail pages of chat and files (the lists themselves are not details).
bool isCollaborationDetail(QStringView location);

// Which page the user may see. `location` is the matched location (no query); `visible` is
// what the user sees now (with query). `returnLocation` is the router's memory of where to go
// back after the call screen; only the call rules touch it. None means: stay.
std::optional<QString> appRedirect(const RedirectInputs &in, const QString &location,
                                   const QString &visible, std::optional<QString> &returnLocation);

} // namespace halvestra
