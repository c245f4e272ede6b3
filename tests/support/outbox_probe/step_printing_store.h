#pragma once

#include "features/chat/collab_store.h"

#include <memory>

// The probe's cache: the real one, with each outbox step printed as it happens. At the step
// named by `freezeAt` ("saved": the row is committed; "removing": the answer came and the row is
// about to go) the process stops itself, so a test can kill it at exactly that moment.
class StepPrintingStore final : public halvestra::CollabStore
{
public:
    StepPrintingStore(std::shared_ptr<halvestra::CollabStore> inner, QString freezeAt);

    QCoro::Task<void> saveOutbox(halvestra::OutboxEntry entry) override;
    QCoro::Task<void> removeOutbox(QString clientMessageId) override;

    QCoro::Task<void> saveConversations(QList<halvestra::Conversation> conversations) override;
    QCoro::Task<void> deleteConversation(QString id) override;
    QCoro::Task<void> saveMessages(QList<halvestra::Message> messages) override;
    QCoro::Task<QList<halvestra::Message>> messages(QString conversationId, int limit,
                                                    std::optional<qint64> beforeSeq) override;
    QCoro::Task<void> pruneMessages(QString conversationId, qint64 firstSeq, QSet<QString> keepIds,
                                    qint64 lastSeq) override;
    QCoro::Task<void> saveTransfer(QString id, QJsonObject transfer) override;
    QCoro::Task<void> removeTransfer(QString id) override;
    QCoro::Task<void> write(QString key, std::optional<QString> value) override;
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<QList<halvestra::Conversation>> conversations() override;
    QCoro::Task<QList<halvestra::OutboxEntry>> outbox() override;
    QCoro::Task<QList<QJsonObject>> transfers() override;
    QCoro::Task<void> clearChatCache() override;
    QCoro::Task<void> wipe() override;

private:
    void step(const QString &line, const QString &name) const;

    std::shared_ptr<halvestra::CollabStore> m_inner;
    QString m_freezeAt;
};

// One line on standard output, flushed at once: the test reads it while the probe runs.
void printStep(const QString &line);
