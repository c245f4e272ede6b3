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
    : ForwardingCollabStore(std::move(inner))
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
    auto saving = inner()->saveOutbox(std::move(entry));
    co_await std::move(saving);
    step(QStringLiteral("outbox saved ") + id, QStringLiteral("saved"));
}

QCoro::Task<void> StepPrintingStore::removeOutbox(QString clientMessageId)
{
    step(QStringLiteral("outbox removing ") + clientMessageId, QStringLiteral("removing"));
    auto removing = inner()->removeOutbox(clientMessageId);
    co_await std::move(removing);
    printStep(QStringLiteral("outbox removed ") + clientMessageId);
}
