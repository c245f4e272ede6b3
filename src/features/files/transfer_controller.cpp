/*
 * Looks transfers up by id in the controller's current list, and gives the provider a queue that
 * does nothing: uploads yield none, and the other calls return without effect.
 */
#include "features/files/transfer_controller.h"

namespace halvestra {

// Returns a copy, so later changes to the list do not show in it; an unknown id gives none.
std::optional<Transfer> TransferController::byId(const QString &id) const
{
    for (const Transfer &t : state()) {
        if (t.id == id)
            return t;
    }
    return std::nullopt;
}

QCoro::Task<std::optional<Transfer>> EmptyTransferQueue::upload(PickedFile, FileSpace, bool,
                                                                std::optional<QString>)
{
    co_return std::nullopt;
}

QCoro::Task<void> EmptyTransferQueue::download(NodeRef, bool, qint64)
{
    co_return;
}

void EmptyTransferQueue::dismiss(const QString &) {}

void EmptyTransferQueue::cancel(const QString &) {}

void EmptyTransferQueue::retry(const QString &) {}

const ControllerProvider<TransferController>
    transferControllerProvider([](Ref &) -> std::unique_ptr<TransferController> {
        return std::make_unique<EmptyTransferQueue>();
    });

} // namespace halvestra
