/*
 * Turns a route string into the window's state, and that state into the route an open detail
 * closes to. parse() splits the path into decoded segments, picks the section by the first one and
 * leaves the ids behind it to chatForm() or filesForm(). Fields the path says nothing about keep
 * their defaults. listRoute() works from the parsed fields alone.
 */
#include "app/desktop_shell/desktop_location.h"

#include "runtime/navigation/routes.h"

#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

namespace halvestra {

namespace {

// The path's segments, each percent-decoded on its own: an id holding "%2F" stays one segment.
QStringList segmentsOf(const QUrl &url)
{
    QStringList segments;
    const QString path = url.path(QUrl::FullyEncoded);
    // "/files/space/a%2Fb" gives "files", "space" and "a/b". Skipping empty parts keeps a leading
    // or doubled slash from shifting the indices.
    for (const QString &raw : path.split(u'/', Qt::SkipEmptyParts))
        segments.append(QUrl::fromPercentEncoding(raw.toUtf8()));
    return segments;
}

DesktopLocation chatForm(const QStringList &s)
{
    DesktopLocation l;
    l.section = DesktopSection::chat;
    const qsizetype n = s.size();
    // "/chat/c/42/thread/7" gives conversation 42 with thread root 7. "details" and "thread" share
    // one position, so at most one of them is set; "/chat/c" without an id falls through to the
    // plain chat section.
    if (n >= 3 && s[1] == u"c") {
        l.conversationId = s[2];
        l.details = n >= 4 && s[3] == u"details";
        if (n >= 5 && s[3] == u"thread")
            l.threadRootId = s[4];
        return l;
    }
    l.newGroup = n >= 2 && s[1] == u"new-group";
    l.search = n >= 2 && s[1] == u"search";
    return l;
}

DesktopLocation filesForm(const QStringList &s, const QUrl &url)
{
    DesktopLocation l;
    l.section = DesktopSection::files;
    const qsizetype n = s.size();
    if (n < 3 || s[1] != u"space")
        return l;
    l.spaceId = s[2];
    const QUrlQuery query(url);
    // A missing item leaves the folder unset, while "?folder=" sets it to an empty string.
    if (query.hasQueryItem(QStringLiteral("folder")))
        l.folder = query.queryItemValue(QStringLiteral("folder"), QUrl::FullyDecoded);
    l.trash = n >= 4 && s[3] == u"trash";
    return l;
}

DesktopLocation callsLocation(DesktopCallsView view)
{
    DesktopLocation l;
    l.callsView = view;
    return l;
}

} // namespace

DesktopLocation DesktopLocation::parse(const QString &location)
{
    const QUrl url(location);
    const QStringList s = segmentsOf(url);
    if (s.isEmpty())
        return {};
    const QString &first = s[0];
    if (first == u"chat")
        return chatForm(s);
    if (first == u"files")
        return filesForm(s, url);
    DesktopLocation l;
    if (first == u"contacts") {
        l.section = DesktopSection::contacts;
    } else if (first == u"account") {
        l.section = DesktopSection::settings;
    } else if (first == u"call") {
        l.section = DesktopSection::call;
        // "/call/add" sets both flags; another second segment sets only the transfer flag.
        l.transfer = s.size() >= 2;
        l.addCall = s.size() >= 2 && s[1] == u"add";
    } else if (first == u"dialer") {
        return callsLocation(DesktopCallsView::dialer);
    } else if (first == u"conferences") {
        return callsLocation(DesktopCallsView::conferences);
    } else if (first == u"voicemail") {
        return callsLocation(DesktopCallsView::voicemail);
    } else if (first == u"queues") {
        return callsLocation(DesktopCallsView::queues);
    }
    return l;
}

QString DesktopLocation::listRoute() const
{
    switch (section) {
    case DesktopSection::chat:
        // A thread or the details close to their conversation, the conversation itself to the chat
        // list.
        if (conversationId && (threadRootId || details))
            return Routes::conversation(*conversationId);
        return Routes::chat();
    case DesktopSection::calls:
        return Routes::history();
    case DesktopSection::contacts:
        return Routes::contacts();
    case DesktopSection::files:
        if (trash && spaceId)
            return Routes::folder(*spaceId);
        return Routes::files();
    case DesktopSection::settings:
        return Routes::account();
    case DesktopSection::call:
        return Routes::call();
    }
    // With no default case above, the compiler can warn when a new section has no route.
    return Routes::history();
}

} // namespace halvestra
