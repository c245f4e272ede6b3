#pragma once

#include "support/fake_pbx/fake_http_server.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

class FakePbx;
class FakePbxChat;

// Message and thread pages of one conversation written by the test, answered on the chat routes
// of a FakePbxChat in place of its own store: the test chooses which seqs a page holds, so
// messages can vanish from the PBX without a trace. Message ids follow from seqs.
class FakePbxConversation
{
public:
    FakePbxConversation(FakePbx &pbx, FakePbxChat &chat, QString conversationId, QString authorId);

    // The message with this seq as the PBX renders it; a thread reply when a root seq is given.
    QJsonObject message(qint64 seq, std::optional<qint64> threadRootSeq = std::nullopt,
                        bool alsoInConversation = false) const;
    static QString idOf(qint64 seq);

    // The next message page request answers these seqs (each seq a message, or a whole
    // object), in the given order.
    void answerMessages(const QList<qint64> &seqs, bool hasMore, bool hasNewer = false);
    void answerMessages(const QList<QJsonObject> &items, bool hasMore, bool hasNewer = false);
    // The next thread request answers this root and these replies.
    void answerThread(const QJsonObject &root, const QList<QJsonObject> &replies, bool hasMore);
    // The next `times` message page (or thread) requests get this answer instead (every one
    // with -1). A connection closed without an answer may be tried again by the client, so "no
    // answer" is scripted for every request.
    void answerMessagesWith(const HttpResponse &response, int times = 1);
    void answerThreadWith(const HttpResponse &response, int times = 1);

    // The queries of the message page requests so far ("limit=50&beforeSeq=51").
    QStringList messageQueries() const;
    QStringList threadQueries() const;

    const QString conversationId;
    const QString authorId;

private:
    FakePbx &m_pbx;
    FakePbxChat &m_chat;
};
