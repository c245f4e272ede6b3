/*
 * Passes each call of the chat cache to a wrapped store and returns that store's own task, so
 * results and failures reach the caller unchanged. The class holds no state but the shared pointer
 * to the wrapped store. A derived class overrides the calls it cares about and reaches the real
 * store through the base method or inner().
 */
#pragma once

#include "features/chat/store/collab_store.h"

#include <memory>

// A cache that hands every call to the real one; tests derive from it and change only the calls
// they watch or fail.
class ForwardingCollabStore : public halvestra::CollabStore
{
public:
    // Shares ownership, so the test can keep its own pointer to the same store. It must not be
    // null, since the calls go through it unchecked.
    explicit ForwardingCollabStore(std::shared_ptr<halvestra::CollabStore> inner)
        : m_inner(std::move(inner))
    {}

    QCoro::Task<void> saveConversations(QList<halvestra::Conversation> conversations) override
    {
        // Arguments arrive by value and are moved on. An override that needs them after calling
        // this method must keep a copy first.
        return m_inner->saveConversations(std::move(conversations));
    }
    QCoro::Task<void> deleteConversation(QString id) override
    {
        return m_inner->deleteConversation(std::move(id));
    }
    QCoro::Task<void> saveMessages(QList<halvestra::Message> messages) override
    {
        return m_inner->saveMessages(std::move(messages));
    }
    QCoro::Task<QList<halvestra::Message>> messages(QString conversationId, int limit,
                                                    std::optional<qint64> beforeSeq) override
    {
        return m_inner->messages(std::move(conversationId), limit, beforeSeq);
    }
    QCoro::Task<void> pruneMessages(QString conversationId, qint64 firstSeq, QSet<QString> keepIds,
                                    qint64 lastSeq) override
    {
        // The two sequence bounds sit on either side of the ids to keep; an override has to hold
        // to this order, as both are plain qint64 and a swap would compile.
        return m_inner->pruneMessages(std::move(conversationId), firstSeq, std::move(keepIds),
                                      lastSeq);
    }
    QCoro::Task<void> saveOutbox(halvestra::OutboxEntry entry) override
    {
        return m_inner->saveOutbox(std::move(entry));
    }
    QCoro::Task<void> removeOutbox(QString clientMessageId) override
    {
        return m_inner->removeOutbox(std::move(clientMessageId));
    }
    QCoro::Task<void> saveTransfer(QString id, halvestra::OrderedJsonObject transfer) override
    {
        return m_inner->saveTransfer(std::move(id), std::move(transfer));
    }
    QCoro::Task<void> removeTransfer(QString id) override
    {
        return m_inner->removeTransfer(std::move(id));
    }
    QCoro::Task<void> write(QString key, std::optional<QString> value) override
    {
        // An empty optional is passed on as it is, so the wrapped store decides what it means.
        return m_inner->write(std::move(key), std::move(value));
    }
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        return m_inner->read(std::move(key));
    }
    QCoro::Task<QList<halvestra::Conversation>> conversations() override
    {
        return m_inner->conversations();
    }
    QCoro::Task<QList<halvestra::OutboxEntry>> outbox() override { return m_inner->outbox(); }
    QCoro::Task<QList<QJsonObject>> transfers() override { return m_inner->transfers(); }
    QCoro::Task<void> clearChatCache() override { return m_inner->clearChatCache(); }
    QCoro::Task<void> wipe() override { return m_inner->wipe(); }

protected:
    const std::shared_ptr<halvestra::CollabStore> &inner() const { return m_inner; }

private:
    std::shared_ptr<halvestra::CollabStore> m_inner;
};
