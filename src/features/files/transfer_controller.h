#pragma once

#include "features/files/transfer.h"
#include "runtime/providers/controller.h"
#include "runtime/providers/provider_container.h"

#include <QCoroTask>

#include <optional>

namespace halvestra {

// The queue of file transfers: its state is the list of transfers, and chat attachments upload
// through it. An id the queue does not hold is ignored by every operation.
class TransferController : public StateController<TransferList>
{
    Q_OBJECT
public:
    // Queues an upload into the file space; the queued transfer (already failed when a size or
    // quota check refuses the file), or none while no collaboration status is known.
    virtual QCoro::Task<std::optional<Transfer>> upload(PickedFile file, QString spaceId,
                                                        bool attachment) = 0;
    // Forgets a transfer, with its cached row and local copy.
    virtual void dismiss(const QString &id) = 0;
    // Stops a transfer and removes it; the PBX's unfinished upload goes, a finished one is
    // trashed.
    virtual void cancel(const QString &id) = 0;
    // Queues a failed transfer again while its local file is still there.
    virtual void retry(const QString &id) = 0;
};

// Until the transfer engine runs here the queue stays empty: nothing can be uploaded, and every
// operation finds no transfer.
class EmptyTransferQueue final : public TransferController
{
    Q_OBJECT
public:
    QCoro::Task<std::optional<Transfer>> upload(PickedFile file, QString spaceId,
                                                bool attachment) override;
    void dismiss(const QString &id) override;
    void cancel(const QString &id) override;
    void retry(const QString &id) override;
};

extern const ControllerProvider<TransferController> transferControllerProvider;

} // namespace halvestra
