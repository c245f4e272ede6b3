/*
 * Forwards outbox and transfer writes to an inner store and prints a line for each, so the output
 * shows how far the writes have got. An override awaits the inner store before it reports a write
 * as done. Lines sent through step() can also stop the process, while those sent straight to
 * printStep() cannot.
 */
#include "support/outbox_probe/step_printing_store.h"

#include "runtime/json/ordered_json.h"

#include <QJsonDocument>
#include <QJsonObject>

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
    // The line is flushed before the stop, so a reader has it while the process is frozen. SIGSTOP
    // cannot be caught.
    if (name == m_freezeAt)
        std::raise(SIGSTOP);
}

QCoro::Task<void> StepPrintingStore::saveOutbox(OutboxEntry entry)
{
    // Copied first, because the entry has been moved away by the time the line is built.
    const QString id = entry.clientMessageId;
    auto saving = inner()->saveOutbox(std::move(entry));
    co_await std::move(saving);
    step(QStringLiteral("outbox saved ") + id, QStringLiteral("saved"));
}

QCoro::Task<void> StepPrintingStore::saveTransfer(QString id, OrderedJsonObject transfer)
{
    const QJsonObject row = QJsonDocument::fromJson(transfer.toJson()).object();
    // Only the key's presence counts: with status "sending" and an uploadId, id "t1" prints
    // "transfer saved t1 sending ticket".
    const bool ticket = row.contains(QStringLiteral("uploadId"));
    const QString line = QStringLiteral("transfer saved %1 %2%3")
                             .arg(id, row.value(QStringLiteral("status")).toString(),
                                  ticket ? QStringLiteral(" ticket") : QString());
    auto saving = inner()->saveTransfer(id, std::move(transfer));
    co_await std::move(saving);
    step(line, ticket ? QStringLiteral("ticket") : QStringLiteral("row"));
}

QCoro::Task<void> StepPrintingStore::removeTransfer(QString id)
{
    auto removing = inner()->removeTransfer(id);
    co_await std::move(removing);
    printStep(QStringLiteral("transfer removed ") + id);
}

QCoro::Task<void> StepPrintingStore::removeOutbox(QString clientMessageId)
{
    // Reported before the inner call, so a freeze here leaves the row unremoved.
    step(QStringLiteral("outbox removing ") + clientMessageId, QStringLiteral("removing"));
    auto removing = inner()->removeOutbox(clientMessageId);
    co_await std::move(removing);
    printStep(QStringLiteral("outbox removed ") + clientMessageId);
}
