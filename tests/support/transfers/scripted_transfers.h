#pragma once

#include "features/files/transfer_controller.h"

#include <QStringList>

// A transfer queue the test moves by hand: it sets the list and reads which operations the app
// asked for. dismiss and cancel also take the transfer off the list; retry queues it again.
class ScriptedTransfers final : public halvestra::TransferController
{
    Q_OBJECT
public:
    void set(halvestra::TransferList list) { setState(std::move(list)); }
    // Adds or replaces the transfer with this id.
    void put(const halvestra::Transfer &transfer);

    QCoro::Task<std::optional<halvestra::Transfer>>
    upload(halvestra::PickedFile file, halvestra::FileSpace space, bool attachment,
           std::optional<QString> parentId) override;
    QCoro::Task<void> download(halvestra::NodeRef node, bool open, qint64 version) override;
    void dismiss(const QString &id) override;
    void cancel(const QString &id) override;
    void retry(const QString &id) override;

    QStringList uploaded;
    QStringList downloaded;
    QStringList dismissed;
    QStringList cancelled;
    QStringList retried;

private:
    void take(const QString &id);
};

// A transfer in one line: transfer("t1", FileTransferStatus::done, {}, "node-1").
halvestra::Transfer transfer(const QString &id, halvestra::FileTransferStatus status,
                             std::optional<QString> failureCode = std::nullopt,
                             std::optional<QString> nodeId = std::nullopt);
