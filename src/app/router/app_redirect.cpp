/*
 * Decides where a navigation must go instead, from the sign-in phase, the call state and the
 * collaboration flags. The rules run in a fixed order and the first that applies wins: pairing
 * link, sign-in phase, call page, public pages, then chat and files. The one state kept between
 * calls is returnLocation, written on the way to the call page and used up on the way back.
 */
#include "app/router/app_redirect.h"

#include "runtime/navigation/routes.h"

namespace halvestra {

bool isPublicLocation(QStringView location)
{
    // A prefix test lets the pages below connect pass too; login must match exactly.
    return location.startsWith(Routes::connect()) || location == Routes::login();
}

bool isCollaborationDetail(QStringView location)
{
    return location.startsWith(Routes::chat() + u'/') ||
           location.startsWith(Routes::files() + u'/');
}

std::optional<QString> appRedirect(const RedirectInputs &in, const QString &location,
                                   const QString &visible, std::optional<QString> &returnLocation)
{
    const QString &l = location;
    const bool loading = in.signIn == SignInPhase::loading;
    const QString pairLink = Routes::pairLink();
    const QString historyLocation = Routes::history();

    if (!loading && in.pairingLinkPending && !in.showsCallScreen)
        return l == pairLink ? std::nullopt : std::optional<QString>(pairLink);
    // No link waits, or the call screen has priority, so the pairing page gives way to the start
    // page of the phase.
    if (!loading && l == pairLink) {
        switch (in.signIn) {
        case SignInPhase::signedIn:
            return historyLocation;
        case SignInPhase::offline:
            return Routes::offline();
        case SignInPhase::signedOut:
            return Routes::connect();
        case SignInPhase::loading:
            break;
        }
    }
    switch (in.signIn) {
    case SignInPhase::loading:
        return l == Routes::splash() ? std::nullopt : std::optional<QString>(Routes::splash());
    case SignInPhase::offline:
        return l == Routes::offline() ? std::nullopt : std::optional<QString>(Routes::offline());
    case SignInPhase::signedOut:
        return isPublicLocation(l) ? std::nullopt : std::optional<QString>(Routes::connect());
    case SignInPhase::signedIn:
        break;
    }

    const bool onCall = l.startsWith(Routes::call());
    const bool due = in.showsCallScreen;
    if (due && !in.desktop && !in.callMinimised) {
        if (onCall)
            return std::nullopt;
        // Stored with its query, so a folder comes back as it was; from a list or another tab none
        // is stored, and the way back is the history.
        returnLocation =
            isCollaborationDetail(visible) ? std::optional<QString>(visible) : std::nullopt;
        return Routes::call();
    }
    if (onCall) {
        if (!due || in.callMinimised) {
            const QString back = returnLocation.value_or(historyLocation);
            // Used once, so the next call cannot lead back to a page remembered for this one.
            returnLocation.reset();
            return back;
        }
        return std::nullopt; // the desktop keeps its call page while the call lasts
    }
    if (isPublicLocation(l) || l == Routes::splash() || l == Routes::offline())
        return historyLocation;
    if (l.startsWith(Routes::chat())) {
        if (!in.chatEnabled)
            return historyLocation;
        // The list itself is exempt, or it would redirect to itself.
        if ((in.noticePending || in.linkUnavailable) && l != Routes::chat())
            return Routes::chat();
        return std::nullopt;
    }
    if (l.startsWith(Routes::files())) {
        if (!in.filesEnabled)
            return historyLocation;
        if (in.linkUnavailable && l != Routes::files())
            return Routes::files();
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace halvestra
