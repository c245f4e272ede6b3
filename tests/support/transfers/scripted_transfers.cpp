/*
 * Keeps a transfer list in the controller's state and logs the ids or file names of requested
 * operations, without moving any bytes. Changes go through put() and take(), which copy the list,
 * edit the copy and publish it with setState().
 */
#include "support/transfers/scripted_transfers.h"

using namespace halvestra;

void ScriptedTransfers::put(const Transfer &added)
{
    TransferList list = state();
    // A replaced transfer moves to the end of the list instead of keeping its place.
    list.removeIf([&](const Transfer &t) { return t.id == added.id; });
    list.append(added);
    setState(list);
}

QCoro::Task<std::optional<Transfer>> ScriptedTransfers::upload(PickedFile file, FileSpace, bool,
                                                               std::optional<QString>)
{
    // The id is taken before the name is logged, so the first upload is "upload-1".
    const Transfer queued =
        transfer(QStringLiteral("upload-%1").arg(uploaded.size() + 1), FileTransferStatus::queued);
    uploaded.append(file.name);
    put(queued);
    co_return queued;
}

QCoro::Task<void> ScriptedTransfers::download(NodeRef node, bool, qint64)
{
    downloaded.append(node.id);
    co_return;
}

void ScriptedTransfers::dismiss(const QString &id)
{
    dismissed.append(id);
    take(id);
}

void ScriptedTransfers::cancel(const QString &id)
{
    cancelled.append(id);
    take(id);
}

void ScriptedTransfers::retry(const QString &id)
{
    retried.append(id);
    for (const Transfer &t : state()) {
        // The transfer is built anew, so its failure code and node id are dropped; one in another
        // status stays as it is.
        if (t.id == id && t.status == FileTransferStatus::failed)
            put(transfer(id, FileTransferStatus::queued));
    }
}

void ScriptedTransfers::take(const QString &id)
{
    TransferList list = state();
    list.removeIf([&](const Transfer &t) { return t.id == id; });
    setState(list);
}

Transfer transfer(const QString &id, FileTransferStatus status, std::optional<QString> failureCode,
                  std::optional<QString> nodeId)
{
    Transfer made;
    made.id = id;
    made.status = status;
    made.nodeId = std::move(nodeId);
    if (failureCode)
        made.failure = TransferFailure{*failureCode};
    return made;
}
