#pragma once

#include "support/fake_pbx/fake_http_server.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class FakePbx;

// The PBX's chat API from an in-memory store, on the routes of a FakePbx: conversations and their
// members, people, messages with a seq per conversation, reactions, read marks, mentions and
// forward results, and one event feed with a global seq that records every change as a chat
// event. Requests need a session of the FakePbx. Ids are lower-case UUIDs.
class FakePbxChat
{
public:
    explicit FakePbxChat(FakePbx &pbx);
    // A test's chat may end before the app it serves: its routes go with it.
    ~FakePbxChat();
    FakePbxChat(const FakePbxChat &) = delete;
    FakePbxChat &operator=(const FakePbxChat &) = delete;

    // The signed-in user's own chat actor (an ActorRef object).
    QJsonObject me;
    // Person objects of the people list; members and mentions are found here too.
    QJsonArray people;
    // The collaboration status; none answers 404.
    std::optional<QJsonObject> status;
    // Sync positions below this one can no longer be replayed: they answer resetRequired.
    qint64 resetBelow = 0;
    int conversationPageSize = 50;
    // Members and people answer {"items": [...]} instead of a bare array.
    bool wrapLists = false;
    // File nodes that message bodies may name in "attachmentNodeIds", by id.
    QMap<QString, QJsonObject> nodes;

    // What the app told the PBX without a lasting effect.
    QList<QJsonObject> typingPosts; // {"conversationId", "body"}
    // Every forward request's body, in order.
    QList<QJsonObject> forwardRequests;
    // Per target conversation, the error objects its next forwards fail with, one per request;
    // a target without one is forwarded to.
    QMap<QString, QList<QJsonObject>> forwardFailures;
    QList<QJsonObject> pushRegistrations;
    // The query string of every people request, in order ("" without one).
    QStringList peopleRequests;
    // Hears every event as it is recorded in the feed.
    std::function<void(const QJsonObject &event)> recorded;

    // A person object, added to the people list; its id is returned.
    QString addPerson(const QString &displayName, const QString &numberLabel,
                      const QString &presence = QStringLiteral("available"));
    QJsonObject personById(const QString &id) const;
    // The person leaves the company: they read as departed wherever they appear from now on.
    void depart(const QString &personId);
    // A status with chat on for the user's own actor, notice version 1 and small limits.
    QJsonObject chatOnStatus() const;
    // A conversation of the user with the given other members, recorded as created.
    QString addConversation(const QString &kind, const QStringList &otherMemberIds,
                            const std::optional<QString> &title = std::nullopt);
    // A message by any author (an actor id), recorded as created.
    QJsonObject addMessage(const QString &conversationId, const QString &authorId,
                           const QString &text,
                           const std::optional<QString> &threadRootId = std::nullopt);
    void recordSettingsChanged();
    // Stores a message the user posted, as if its POST had been handled (a repeated client
    // message id gives the stored copy); the message as the POST's answer carries it.
    QJsonObject receive(const QString &conversationId, const QJsonObject &body);

    QJsonObject conversationJson(const QString &id) const;
    QList<QJsonObject> messagesOf(const QString &conversationId) const;
    const QList<QJsonObject> &feed() const { return m_feed; }
    qint64 headSeq() const { return m_feed.isEmpty() ? 0 : m_feedStart + m_feed.size() - 1; }

    // The next `times` requests (every one with -1) matching the method and path pattern ("*"
    // stands for one segment, below "/api") get this answer instead: an error body, another
    // status, silence or a cut connection.
    void failWith(const QByteArray &method, const QString &pathPattern, HttpResponse response,
                  int times = -1);

private:
    struct Conversation
    {
        QString id;
        QString kind;
        std::optional<QString> title;
        QStringList memberIds;
        QMap<QString, QString> roles;
        QString notifyLevel = QStringLiteral("all");
        qint64 version = 1;
        QString updatedAt;
        qint64 lastReadSeq = 0;
        std::optional<QString> readAt;
        QList<QJsonObject> messages;
    };
    struct Mention
    {
        QString conversationId;
        QString messageId;
        QString mentionedAt;
        bool read = false;
    };
    struct Fault
    {
        QByteArray method;
        QStringList segments;
        HttpResponse response;
        int remaining = -1;
    };

    void installRoutes();
    std::optional<HttpResponse> faultFor(const HttpRequest &request);
    QJsonObject actorJson(const QString &id) const;
    QJsonObject memberJson(const Conversation &conversation, const QString &id) const;
    QJsonObject renderMessage(const QJsonObject &stored) const;
    QJsonObject conversationRef(const Conversation &conversation) const;
    Conversation *find(const QString &id);
    const Conversation *find(const QString &id) const;
    QJsonObject *findMessage(Conversation &conversation, const QString &messageId);
    QJsonObject postMessage(Conversation &conversation, const QString &authorId,
                            const QJsonObject &body);
    void record(const QString &type, QJsonObject fields);
    QJsonObject events(qint64 after, int limit) const;

    HttpResponse messagesPage(const Conversation &conversation, const HttpRequest &request) const;
    HttpResponse threadPage(Conversation &conversation, const QString &rootId,
                            const HttpRequest &request);
    HttpResponse updateConversation(Conversation &conversation, const HttpRequest &request);
    HttpResponse createConversation(const HttpRequest &request);
    HttpResponse editMessage(Conversation &conversation, const QString &messageId,
                             const HttpRequest &request);
    HttpResponse deleteMessage(Conversation &conversation, const QString &messageId);
    HttpResponse react(Conversation &conversation, const QString &messageId, const QString &kind,
                       bool add);
    HttpResponse markRead(Conversation &conversation, const HttpRequest &request);
    HttpResponse forward(const HttpRequest &request);
    HttpResponse mentions() const;
    HttpResponse readMentions(const HttpRequest &request);
    HttpResponse search(const HttpRequest &request) const;

    FakePbx &m_pbx;
    QMap<QString, Conversation> m_conversations;
    QStringList m_order;
    QList<QJsonObject> m_feed;
    qint64 m_feedStart = 1;
    QList<Mention> m_mentions;
    // Reactions by message id: kind -> actor ids.
    QMap<QString, QMap<QString, QStringList>> m_reactions;
    // clientMessageId -> target -> its result; a failed target is tried again when asked again.
    QMap<QString, QMap<QString, QJsonObject>> m_forwards;
    QList<Fault> m_faults;
};
