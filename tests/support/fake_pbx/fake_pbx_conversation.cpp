/*
 * Scripts the message and thread pages of one conversation with canned answers, and reads back
 * what was asked for. Messages are built from a seq alone, wrapped in a page body and installed
 * through the chat's failWith, so they are served without being added to its store. The query
 * readers take the requests logged by the server and return their query strings, which lets a test
 * check the paging.
 */
#include "support/fake_pbx/fake_pbx_conversation.h"

#include "support/fake_pbx/fake_pbx.h"
#include "support/fake_pbx/fake_pbx_chat.h"

#include <QDateTime>
#include <QJsonArray>

namespace {

QJsonArray arrayOf(const QList<QJsonObject> &items)
{
    QJsonArray array;
    for (const QJsonObject &item : items)
        array.append(item);
    return array;
}

} // namespace

FakePbxConversation::FakePbxConversation(FakePbx &pbx, FakePbxChat &chat, QString conversationId,
                                         QString authorId)
    : conversationId(std::move(conversationId))
    , authorId(std::move(authorId))
    , m_pbx(pbx)
    , m_chat(chat)
{}

// Pads the seq to 12 decimal digits: 42 gives "00000000-0000-4000-8000-000000000042". The
// conversation plays no part, so equal seqs in two conversations share an id.
QString FakePbxConversation::idOf(qint64 seq)
{
    return QStringLiteral("00000000-0000-4000-8000-%1").arg(seq, 12, 10, QLatin1Char('0'));
}

QJsonObject FakePbxConversation::message(qint64 seq, std::optional<qint64> threadRootSeq,
                                         bool alsoInConversation) const
{
    // One second per seq keeps time order equal to seq order: seq 75 is created at 09:01:15.
    const QDateTime createdAt = QDateTime(QDate(2025, 3, 3), QTime(9, 0), Qt::UTC).addSecs(seq);
    QJsonObject json{{QStringLiteral("id"), idOf(seq)},
                     {QStringLiteral("conversationId"), conversationId},
                     {QStringLiteral("seq"), seq},
                     {QStringLiteral("author"), m_chat.personById(authorId)},
                     {QStringLiteral("text"), QStringLiteral("message %1").arg(seq)},
                     {QStringLiteral("createdAt"), createdAt.toString(Qt::ISODateWithMs)}};
    // Without a root, alsoInConversation is ignored and neither key is written.
    if (threadRootSeq) {
        json.insert(QStringLiteral("threadRootId"), idOf(*threadRootSeq));
        json.insert(QStringLiteral("alsoInConversation"), alsoInConversation);
    }
    return json;
}

void FakePbxConversation::answerMessages(const QList<qint64> &seqs, bool hasMore, bool hasNewer)
{
    QList<QJsonObject> items;
    for (const qint64 seq : seqs)
        items.append(message(seq));
    answerMessages(items, hasMore, hasNewer);
}

void FakePbxConversation::answerMessages(const QList<QJsonObject> &items, bool hasMore,
                                         bool hasNewer)
{
    // Items keep the caller's order, and both flags go out as given, not worked out from the
    // items.
    answerMessagesWith(HttpResponse::json(QJsonObject{{QStringLiteral("items"), arrayOf(items)},
                                                      {QStringLiteral("hasMore"), hasMore},
                                                      {QStringLiteral("hasNewer"), hasNewer}}));
}

void FakePbxConversation::answerThread(const QJsonObject &root, const QList<QJsonObject> &replies,
                                       bool hasMore)
{
    answerThreadWith(HttpResponse::json(QJsonObject{{QStringLiteral("root"), root},
                                                    {QStringLiteral("items"), arrayOf(replies)},
                                                    {QStringLiteral("hasMore"), hasMore}}));
}

void FakePbxConversation::answerMessagesWith(const HttpResponse &response, int times)
{
    m_chat.failWith("GET",
                    QStringLiteral("/v1/mobile/chat/conversations/%1/messages").arg(conversationId),
                    response, times);
}

void FakePbxConversation::answerThreadWith(const HttpResponse &response, int times)
{
    // The "*" takes the place of the root's id, so threads of any root in this conversation get
    // the same answer.
    m_chat.failWith(
        "GET",
        QStringLiteral("/v1/mobile/chat/conversations/%1/messages/*/thread").arg(conversationId),
        response, times);
}

QStringList FakePbxConversation::messageQueries() const
{
    QStringList queries;
    // Logged paths carry the "/api" that failWith patterns leave out.
    for (const HttpRequest &request : m_pbx.server().requestsTo(
             QStringLiteral("/api/v1/mobile/chat/conversations/%1/messages").arg(conversationId)))
        queries.append(request.query);
    return queries;
}

QStringList FakePbxConversation::threadQueries() const
{
    QStringList queries;
    const QString prefix =
        QStringLiteral("/api/v1/mobile/chat/conversations/%1/messages/").arg(conversationId);
    for (const HttpRequest &request : m_pbx.server().requests()) {
        // The root's id lies between prefix and suffix, so queries for different roots end up in
        // one list. The suffix keeps out other requests below a message.
        if (request.path.startsWith(prefix) && request.path.endsWith(QLatin1String("/thread")))
            queries.append(request.query);
    }
    return queries;
}
