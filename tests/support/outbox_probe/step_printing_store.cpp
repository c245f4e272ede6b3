#include "support/outbox_probe/step_printing_store.h"

#include <csignal>
#include <cstdio>

using namespace halvestra;

void printStep(const QString &line)
{
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

StepPrintingStore::StepPrintingStore(std::shared_ptr<CollabStore> inner, QString freezeAt)
    : m_inner(std::move(inner))
    , m_freezeAt(std::move(freezeAt))
{}

void StepPrintingStore::step(const QString &line, const QString &name) const
{
    printStep(line);
    if (name == m_freezeAt)
        std::raise(SIGSTOP);
}

QCoro::Task<void> StepPrintingStore::saveOutbox(OutboxEntry entry)
{
    const QString id = entry.clientMessageId;
    auto saving = m_inner->saveOutbox(std::move(entry));
    co_await std::move(saving);
    step(QStringLiteral("outbox saved ") + id, QStringLiteral("saved"));
}

QCoro::Task<void> StepPrintingStore::removeOutbox(QString clientMessageId)
{
    step(QStringLiteral("outbox removing ") + clientMessageId, QStringLiteral("removing"));
    auto removing = m_inner->removeOutbox(clientMessageId);
    co_await std::move(removing);
    printStep(QStringLiteral("outbox removed ") + clientMessageId);
}

QCoro::Task<void> StepPrintingStore::saveConversations(QList<Conversation> conversations)
{
    return m_inner->saveConversations(std::move(conversations));
}

QCoro::Task<void> StepPrintingStore::deleteConversation(QString id)
{
    return m_inner->deleteConversation(std::move(id));
}

QCoro::Task<void> StepPrintingStore::saveMessages(QList<Message> messages)
{
    return m_inner->saveMessages(std::move(messages));
}

QCoro::Task<QList<Message>> StepPrintingStore::messages(QString conversationId, int limit,
                                                        std::optional<qint64> beforeSeq)
{
    return m_inner->messages(std::move(conversationId), limit, beforeSeq);
}

QCoro::Task<void> StepPrintingStore::pruneMessages(QString conversationId, qint64 firstSeq,
                                                   QSet<QString> keepIds, qint64 lastSeq)
{
    return m_inner->pruneMessages(std::move(conversationId), firstSeq, std::move(keepIds), lastSeq);
}

QCoro::Task<void> StepPrintingStore::saveTransfer(QString id, QJsonObject transfer)
{
    return m_inner->saveTransfer(std::move(id), std::move(transfer));
}

QCoro::Task<void> StepPrintingStore::removeTransfer(QString id)
{
    return m_inner->removeTransfer(std::move(id));
}

QCoro::Task<void> StepPrintingStore::write(QString key, std::optional<QString> value)
{
    return m_inner->write(std::move(key), std::move(value));
}

QCoro::Task<std::optional<QString>> StepPrintingStore::read(QString key)
{
    return m_inner->read(std::move(key));
}

QCoro::Task<QList<Conversation>> StepPrintingStore::conversations()
{
    return m_inner->conversations();
}

QCoro::Task<QList<OutboxEntry>> StepPrintingStore::outbox()
{
    return m_inner->outbox();
}

QCoro::Task<QList<QJsonObject>> StepPrintingStore::transfers()
{
    return m_inner->transfers();
}

QCoro::Task<void> StepPrintingStore::clearChatCache()
{
    return m_inner->clearChatCache();
}

QCoro::Task<void> StepPrintingStore::wipe()
{
    return m_inner->wipe();
}
