#pragma once

#include "support/chat_store/forwarding_collab_store.h"

#include <memory>

// The probe's cache: the real one, with each outbox and transfer step printed as it happens. At
// the step named by `freezeAt` ("saved": the outbox row is committed; "removing": the answer came
// and the row is about to go; "row": an upload's first row is committed; "ticket": its row with
// the PBX's upload is committed) the process stops itself, so a test can kill it at exactly that
// moment.
class StepPrintingStore final : public ForwardingCollabStore
{
public:
    StepPrintingStore(std::shared_ptr<halvestra::CollabStore> inner, QString freezeAt);

    QCoro::Task<void> saveOutbox(halvestra::OutboxEntry entry) override;
    QCoro::Task<void> removeOutbox(QString clientMessageId) override;
    QCoro::Task<void> saveTransfer(QString id, halvestra::OrderedJsonObject transfer) override;
    QCoro::Task<void> removeTransfer(QString id) override;

private:
    void step(const QString &line, const QString &name) const;

    QString m_freezeAt;
};

// One line on standard output, flushed at once: the test reads it while the probe runs.
void printStep(const QString &line);
