/*
 * Posts, replaces and withdraws notifications through asynchronous bus calls and turns clicks on
 * them into acted() signals. The library names a notice by a string and the server by a number, so
 * m_serverIdOf and m_noticeOf map the two ways and have to change together. Each string has at
 * most one Notify call in flight, marked in m_posting; a show or close arriving meanwhile is
 * parked, and onNotifyAnswered() carries it out. prepare() also learns whether the server reads
 * markup, which decides how later bodies are escaped.
 */
#include "host/freedesktop_notices.h"

#include "host/desktop_entry.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace halvestra {

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");

const QString answerAction = QStringLiteral("halvestra.answer");
const QString declineAction = QStringLiteral("halvestra.decline");
// The key servers invoke when the notification itself is clicked.
const QString defaultAction = QStringLiteral("default");

// Absent and wrongly typed values both give an empty string, so a number is not turned into text.
QString textOrEmpty(const QVariantMap &arguments, const QString &key)
{
    const QVariant value = arguments.value(key);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

bool isTrue(const QVariant &value)
{
    return value.typeId() == QMetaType::Bool && value.toBool();
}

QDBusMessage call(const QString &method)
{
    return QDBusMessage::createMethodCall(service, path, interface, method);
}

} // namespace

// A server that reads markup needs "a & b" sent as "a &amp; b"; one that does not would show the
// entity letter for letter.
QString notificationBody(const QString &text, bool serverShowsMarkup)
{
    return serverShowsMarkup ? text.toHtmlEscaped() : text;
}

FreedesktopNotices::FreedesktopNotices(QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
    // Signals are taken only from the owner of the notifications name.
    m_bus.connect(service, path, interface, QStringLiteral("ActionInvoked"), this,
                  SLOT(onActionInvoked(uint, QString)));
    m_bus.connect(service, path, interface, QStringLiteral("NotificationClosed"), this,
                  SLOT(onNotificationClosed(uint, uint)));
}

void FreedesktopNotices::prepare(std::function<void(bool)> done)
{
    auto *watcher = new QDBusPendingCallWatcher(
        m_bus.asyncCall(call(QStringLiteral("GetServerInformation"))), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, done = std::move(done)](QDBusPendingCallWatcher *w) {
                w->deleteLater();
                const bool answered = !w->isError();
                // done does not wait for the capabilities; they apply to posts built after their
                // own reply has arrived.
                if (answered)
                    learnCapabilities();
                done(answered);
            });
}

void FreedesktopNotices::learnCapabilities()
{
    auto *watcher =
        new QDBusPendingCallWatcher(m_bus.asyncCall(call(QStringLiteral("GetCapabilities"))), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<QStringList> reply = *w;
        // After an error the earlier setting stays.
        if (!reply.isError())
            m_serverShowsMarkup = reply.value().contains(QStringLiteral("body-markup"));
    });
}

std::optional<FreedesktopNotices::Post> FreedesktopNotices::postOf(const QVariantMap &arguments)
{
    // The id is the one required argument; all the others fall back to empty text or a default.
    if (arguments.value(QStringLiteral("id")).typeId() != QMetaType::QString)
        return std::nullopt;
    Post post;
    post.title = textOrEmpty(arguments, QStringLiteral("title"));
    post.body = textOrEmpty(arguments, QStringLiteral("body"));
    post.hints.insert(QStringLiteral("desktop-entry"), QString::fromLatin1(desktopEntryId));
    const QVariant kind = arguments.value(QStringLiteral("kind"));
    if (kind.typeId() == QMetaType::QString && kind.toString() == QLatin1String("call")) {
        // A call rings through the app's own ringtone: the notification never sounds, stays
        // until withdrawn and asks to be shown above everything.
        post.actions = {answerAction,  textOrEmpty(arguments, QStringLiteral("answer")),
                        declineAction, textOrEmpty(arguments, QStringLiteral("decline")),
                        defaultAction, QString()};
        post.hints.insert(QStringLiteral("category"), QStringLiteral("x-halvestra.call"));
        // The hint has to travel as a D-Bus byte, hence the uchar; a plain int would be sent as
        // another type.
        post.hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(2)));
        post.hints.insert(QStringLiteral("suppress-sound"), true);
        post.timeout = 0;
        return post;
    }
    // Keys and labels alternate in this list, so a key needs its label even when that is empty.
    post.actions = {defaultAction, QString()};
    if (isTrue(arguments.value(QStringLiteral("silent"))))
        post.hints.insert(QStringLiteral("suppress-sound"), true);
    else
        post.hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
    return post;
}

void FreedesktopNotices::show(const QVariantMap &arguments)
{
    const std::optional<Post> post = postOf(arguments);
    if (!post)
        return; // no id: nothing to post
    const QString id = arguments.value(QStringLiteral("id")).toString();
    if (m_posting.contains(id)) {
        // The server's id for the notice is not known yet; the newest post replaces it then.
        m_nextPost.insert(id, *post);
        // This show is newer than the parked close and overrides it; otherwise the notice would be
        // closed as soon as the server answers.
        m_closeWhenAnswered.remove(id);
        return;
    }
    notify(id, *post);
}

void FreedesktopNotices::notify(const QString &id, const Post &post)
{
    QDBusMessage message = call(QStringLiteral("Notify"));
    // A known server number makes the new post replace that notice; 0 asks for a new one.
    message << QStringLiteral("Halvestra") << m_serverIdOf.value(id, 0u) << QString() << post.title
            << notificationBody(post.body, m_serverShowsMarkup) << post.actions << post.hints
            << post.timeout;
    // From here until the answer arrives, show() and close() for this id only park their work.
    m_posting.insert(id);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, id](QDBusPendingCallWatcher *w) { onNotifyAnswered(id, w); });
}

void FreedesktopNotices::onNotifyAnswered(const QString &id, QDBusPendingCallWatcher *watcher)
{
    watcher->deleteLater();
    // Cleared first: close() below would otherwise park itself again, and notify() sets the mark
    // anew for the next post.
    m_posting.remove(id);
    const QDBusPendingReply<uint> reply = *watcher;
    if (!reply.isError()) {
        const uint serverId = reply.value();
        // The server may number a replacement differently. When 7 becomes 9, the entry for 7 is
        // dropped, so a late signal about 7 is not taken for this notice.
        if (const uint previous = m_serverIdOf.value(id, 0u); previous && previous != serverId)
            m_noticeOf.remove(previous);
        m_serverIdOf.insert(id, serverId);
        m_noticeOf.insert(serverId, id);
    }
    // A parked close and a parked post never exist together, as each removes the other and the
    // later request wins. If the post failed and no earlier number is known, close() sends
    // nothing.
    if (m_closeWhenAnswered.remove(id)) {
        close(id);
        return;
    }
    const auto next = m_nextPost.constFind(id);
    if (next != m_nextPost.cend()) {
        // Copied before the erase invalidates the iterator. Only the newest post is parked: of A,
        // B and C shown in quick succession, A is sent and then C.
        const Post post = *next;
        m_nextPost.erase(next);
        notify(id, post);
    }
}

void FreedesktopNotices::close(const QString &id)
{
    // The number the server will answer with is still unknown, so the close waits, and a parked
    // post is dropped as outdated.
    if (m_posting.contains(id)) {
        m_nextPost.remove(id);
        m_closeWhenAnswered.insert(id);
        return;
    }
    // Read before forget() drops it. The maps are cleared before the server is told, so its
    // closing signal finds no entry and changes nothing.
    const uint serverId = m_serverIdOf.value(id, 0u);
    forget(id);
    if (serverId)
        closeOnServer(serverId);
}

void FreedesktopNotices::closeOnServer(uint serverId)
{
    QDBusMessage message = call(QStringLiteral("CloseNotification"));
    message << serverId;
    // Nothing depends on the answer; a notice already gone is no error worth reporting.
    m_bus.asyncCall(message);
}

void FreedesktopNotices::forget(const QString &id)
{
    // The reverse entry goes first, because its key is read through the iterator that the erase
    // invalidates.
    if (const auto it = m_serverIdOf.constFind(id); it != m_serverIdOf.cend()) {
        m_noticeOf.remove(*it);
        m_serverIdOf.erase(it);
    }
}

void FreedesktopNotices::onActionInvoked(uint serverId, const QString &actionKey)
{
    // Other applications' notifications share the server: only ours are answered.
    const auto it = m_noticeOf.constFind(serverId);
    if (it == m_noticeOf.cend())
        return;
    // Any key other than the two call buttons counts as "open", a click on the notice itself
    // included.
    QString action = QStringLiteral("open");
    if (actionKey == answerAction)
        action = QStringLiteral("answer");
    else if (actionKey == declineAction)
        action = QStringLiteral("decline");
    // The mapping stays in place here; it goes once the server reports the notice closed or
    // close() withdraws it.
    Q_EMIT acted(*it, action);
}

void FreedesktopNotices::onNotificationClosed(uint serverId, uint)
{
    // Dismissed, expired or withdrawn: the id is forgotten and the library hears nothing.
    const auto it = m_noticeOf.constFind(serverId);
    if (it == m_noticeOf.cend())
        return;
    // The library's id is read through the iterator, so this removal has to come before the erase.
    m_serverIdOf.remove(*it);
    m_noticeOf.erase(it);
}

} // namespace halvestra
