/*
 * Builds the app's location strings, from fixed paths to paths that carry ids. Ids pass through
 * encoded() and are joined to a conversation or space root, which in turn starts from chat() or
 * files(). The Pattern functions spell the same paths out as whole literals with placeholders, so
 * a change to a root or suffix has to be repeated there by hand.
 */
#include "runtime/navigation/routes.h"

#include <QUrl>

namespace halvestra::Routes {

namespace {

// One path segment or query value: everything but the unreserved characters is encoded, and an
// id of dots alone ("." or "..") too, so it stays a name instead of a step up the path.
QString encoded(const QString &id)
{
    // Percent-encoding leaves dots alone by default. Naming the dot as a character to encode turns
    // ".." into "%2E%2E", while "a.b" stays as it is.
    const bool dotsAlone = id == u"." || id == u"..";
    return QString::fromLatin1(
        QUrl::toPercentEncoding(id, {}, dotsAlone ? QByteArrayLiteral(".") : QByteArray()));
}

QString conversationRoot(const QString &id)
{
    // The "c" segment keeps ids apart from the fixed chat pages: an id "search" gives
    // "/chat/c/search", not the "/chat/search" of chatSearch().
    return chat() + QStringLiteral("/c/") + encoded(id);
}

QString spaceRoot(const QString &spaceId)
{
    return files() + QStringLiteral("/space/") + encoded(spaceId);
}

} // namespace

QString splash()
{
    return QStringLiteral("/splash");
}

QString offline()
{
    return QStringLiteral("/offline");
}

QString connect()
{
    return QStringLiteral("/connect");
}

QString connectScan()
{
    return QStringLiteral("/connect/scan");
}

QString connectConfirm()
{
    return QStringLiteral("/connect/confirm");
}

QString connectAddress()
{
    return QStringLiteral("/connect/address");
}

QString pairLink()
{
    return QStringLiteral("/pair-link");
}

QString login()
{
    return QStringLiteral("/login");
}

QString call()
{
    return QStringLiteral("/call");
}

QString callTransfer()
{
    return QStringLiteral("/call/transfer");
}

QString callAdd()
{
    return QStringLiteral("/call/add");
}

QString history()
{
    return QStringLiteral("/history");
}

QString historyCall()
{
    return QStringLiteral("/history/call");
}

QString dialer()
{
    return QStringLiteral("/dialer");
}

QString conferences()
{
    return QStringLiteral("/conferences");
}

QString voicemail()
{
    return QStringLiteral("/voicemail");
}

QString queues()
{
    return QStringLiteral("/queues");
}

QString contacts()
{
    return QStringLiteral("/contacts");
}

QString account()
{
    return QStringLiteral("/account");
}

QString chat()
{
    return QStringLiteral("/chat");
}

QString newGroup()
{
    return QStringLiteral("/chat/new-group");
}

QString chatSearch()
{
    return QStringLiteral("/chat/search");
}

QString conversation(const QString &id)
{
    return conversationRoot(id);
}

QString conversationDetails(const QString &id)
{
    return conversationRoot(id) + QStringLiteral("/details");
}

QString thread(const QString &id, const QString &rootId)
{
    return conversationRoot(id) + QStringLiteral("/thread/") + encoded(rootId);
}

QString files()
{
    return QStringLiteral("/files");
}

QString folder(const QString &spaceId, const std::optional<QString> &folderId)
{
    QString out = spaceRoot(spaceId);
    // The folder is a query value, so the path is the same with or without it: space "s1" and
    // folder "f 2" give "/files/space/s1?folder=f%202". An empty but present id still adds
    // "?folder=".
    if (folderId)
        out += QStringLiteral("?folder=") + encoded(*folderId);
    return out;
}

QString trash(const QString &spaceId)
{
    return spaceRoot(spaceId) + QStringLiteral("/trash");
}

QString Pattern::conversation()
{
    return QStringLiteral("/chat/c/:id");
}

QString Pattern::conversationDetails()
{
    return QStringLiteral("/chat/c/:id/details");
}

QString Pattern::thread()
{
    return QStringLiteral("/chat/c/:id/thread/:rootId");
}

QString Pattern::folder()
{
    // Has no placeholder for the folder id, which folder() puts in the query.
    return QStringLiteral("/files/space/:spaceId");
}

QString Pattern::trash()
{
    return QStringLiteral("/files/space/:spaceId/trash");
}

} // namespace halvestra::Routes
