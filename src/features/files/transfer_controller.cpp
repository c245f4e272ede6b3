#include "features/files/transfer_controller.h"

namespace halvestra {

QCoro::Task<std::optional<Transfer>> EmptyTransferQueue::upload(PickedFile, QString, bool)
{
    co_return std::nullopt;
}

void EmptyTransferQueue::dismiss(const QString &) {}

void EmptyTransferQueue::cancel(const QString &) {}

void EmptyTransferQueue::retry(const QString &) {}

const ControllerProvider<TransferController>
    transferControllerProvider([](Ref &) -> std::unique_ptr<TransferController> {
        return std::make_unique<EmptyTransferQueue>();
    });

} // namespace halvestra
