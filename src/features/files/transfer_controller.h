#pragma once

#include "features/files/file_records.h"
#include "features/files/node_ref.h"
#include "features/files/transfer.h"
#include "runtime/providers/controller.h"
#include "runtime/providers/provider_container.h"

#include <QCoroTask>

#include <optional>

namespace halvestra {

// The one queue of file transfers: its state is the list of transfers, oldest first. Uploads
// into file spaces (chat attachments among them) and downloads of nodes pass through it. An id
// the queue does not hold is ignored by every operation.
class TransferController : public StateController<TransferList>
{
    Q_OBJECT
public:
    // Queues an upload into the space's folder (none: its root); the queued transfer (already
    // failed when a size or quota check refuses the file), or none while no collaboration
    // status is known.
    virtual QCoro::Task<std::optional<Transfer>>
    upload(PickedFile file, FileSpace space, bool attachment = false,
           std::optional<QString> parentId = std::nullopt) = 0;
    // Queues a download of the node's version, or opens the copy already downloaded.
    virtual QCoro::Task<void> download(NodeRef node, bool open = true, qint64 version = 0) = 0;
    // Forgets a transfer, with its cached row and local copy.
    virtual void dismiss(const QString &id) = 0;
    // Stops a transfer and removes it; the PBX's unfinished upload goes, a finished one is
    // trashed.
    virtual void cancel(const QString &id) = 0;
    // Queues a failed transfer again while its local file is still there.
    virtual void retry(const QString &id) = 0;

    std::optional<Transfer> byId(const QString &id) const;
};

// A queue that holds nothing and takes nothing: the transfers of a container made without the
// file spaces, whose engine the app's container installs.
class EmptyTransferQueue final : public TransferController
{
    Q_OBJECT
public:
    QCoro::Task<std::optional<Transfer>> upload(PickedFile file, FileSpace space, bool attachment,
                                                std::optional<QString> parentId) override;
    QCoro::Task<void> download(NodeRef node, bool open, qint64 version) override;
    void dismiss(const QString &id) override;
    void cancel(const QString &id) override;
    void retry(const QString &id) override;
};

extern const ControllerProvider<TransferController> transferControllerProvider;

} // namespace halvestra
