#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

class QDBusPendingCallWatcher;

namespace halvestra {

// The library's notices as freedesktop notifications (org.freedesktop.Notifications). Every
// bus call is asynchronous; the answers to this host's notifications come back as acted().
class FreedesktopNotices : public QObject
{
    Q_OBJECT
public:
    explicit FreedesktopNotices(QDBusConnection bus, QObject *parent = nullptr);

    // done(true) when a notification server answers on the bus, false otherwise.
    void prepare(std::function<void(bool)> done);
    // Posts the "showNotice" arguments; a later notice with the same id replaces the earlier.
    void show(const QVariantMap &arguments);
    // Withdraws the notice, also when its posting has not been answered yet.
    void close(const QString &id);

Q_SIGNALS:
    // The user acted on a notice this host posted: "answer", "decline" or "open".
    void acted(const QString &id, const QString &action);

private Q_SLOTS:
    void onActionInvoked(uint serverId, const QString &actionKey);
    void onNotificationClosed(uint serverId, uint reason);

private:
    struct Post
    {
        QString title;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int timeout = -1;
    };
    static std::optional<Post> postOf(const QVariantMap &arguments);
    void notify(const QString &id, const Post &post);
    void onNotifyAnswered(const QString &id, QDBusPendingCallWatcher *watcher);
    void closeOnServer(uint serverId);
    void forget(const QString &id);
    void learnCapabilities();

    QDBusConnection m_bus;
    QHash<QString, uint> m_serverIdOf; // notice id -> the server's id of its notification
    QHash<uint, QString> m_noticeOf;   // and back; only ids this host posted
    QSet<QString> m_posting;           // notice ids whose Notify has not been answered
    QHash<QString, Post> m_nextPost;   // the newest post waiting for that answer
    QSet<QString> m_closeWhenAnswered; // closed while the Notify was in flight
    bool m_serverShowsMarkup = true;   // until the server says otherwise
};

// The notice's body for the server: markup-capable servers get the text escaped, so a chat
// message is shown as written and never interpreted (links, images, formatting).
QString notificationBody(const QString &text, bool serverShowsMarkup);

} // namespace halvestra
