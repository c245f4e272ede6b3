#include "app/router/app_redirect.h"

namespace halvestra {

namespace {

const QString historyLocation = QStringLiteral("/history");

} // namespace

bool isPublicLocation(QStringView location)
{
    return location.startsWith(u"/connect") || location == u"/login";
}

bool isCollaborationDetail(QStringView location)
{
    return location.startsWith(u"/chat/") || location.startsWith(u"/files/");
}

std::optional<QString> appRedirect(const RedirectInputs &in, const QString &location,
                                   const QString &visible, std::optional<QString> &returnLocation)
{
    const QString &l = location;
    const bool loading = in.signIn == SignInPhase::loading;
    const QString pairLink = QStringLiteral("/pair-link");

    if (!loading && in.pairingLinkPending && !in.showsCallScreen)
        return l == pairLink ? std::nullopt : std::optional<QString>(pairLink);
    if (!loading && l == pairLink) {
        switch (in.signIn) {
        case SignInPhase::signedIn:
            return historyLocation;
        case SignInPhase::offline:
            return QStringLiteral("/offline");
        case SignInPhase::signedOut:
            return QStringLiteral("/connect");
        case SignInPhase::loading:
            break;
        }
    }
    switch (in.signIn) {
    case SignInPhase::loading:
        return l == u"/splash" ? std::nullopt : std::optional<QString>(QStringLiteral("/splash"));
    case SignInPhase::offline:
        return l == u"/offline" ? std::nullopt : std::optional<QString>(QStringLiteral("/offline"));
    case SignInPhase::signedOut:
        return isPublicLocation(l) ? std::nullopt
                                   : std::optional<QString>(QStringLiteral("/connect"));
    case SignInPhase::signedIn:
        break;
    }

    const bool onCall = l.startsWith(u"/call");
    const bool due = in.showsCallScreen;
    if (due && !in.desktop && !in.callMinimised) {
        if (onCall)
            return std::nullopt;
        returnLocation =
            isCollaborationDetail(visible) ? std::optional<QString>(visible) : std::nullopt;
        return QStringLiteral("/call");
    }
    if (onCall) {
        if (!due || in.callMinimised) {
            const QString back = returnLocation.value_or(historyLocation);
            returnLocation.reset();
            return back;
        }
        return std::nullopt; // the desktop keeps its call page while the call lasts
    }
    if (isPublicLocation(l) || l == u"/splash" || l == u"/offline")
        return historyLocation;
    if (l.startsWith(u"/chat")) {
        if (!in.chatEnabled)
            return historyLocation;
        if ((in.noticePending || in.linkUnavailable) && l != u"/chat")
            return QStringLiteral("/chat");
        return std::nullopt;
    }
    if (l.startsWith(u"/files")) {
        if (!in.filesEnabled)
            return historyLocation;
        if (in.linkUnavailable && l != u"/files")
            return QStringLiteral("/files");
        return std::nullopt;
    }
    return std::nullopt;
}

namespace AppRoutes {

QString conversation(const QString &id)
{
    return QStringLiteral("/chat/c/") + id;
}

QString conversationDetails(const QString &id)
{
    return QStringLiteral("/chat/c/") + id + QStringLiteral("/details");
}

QString thread(const QString &id, const QString &rootId)
{
    return QStringLiteral("/chat/c/") + id + QStringLiteral("/thread/") + rootId;
}

QString folder(const QString &spaceId, const std::optional<QString> &folderId)
{
    QString out = QStringLiteral("/files/space/") + spaceId;
    if (folderId)
        out += QStringLiteral("?folder=") + *folderId;
    return out;
}

QString trash(const QString &spaceId)
{
    return QStringLiteral("/files/space/") + spaceId + QStringLiteral("/trash");
}

} // namespace AppRoutes

} // namespace halvestra
