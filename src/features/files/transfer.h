#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace halvestra {

// Where a file transfer stands, in the order the transfer queue declares it. (The call-transfer
// status of the phone is another thing.)
enum class FileTransferStatus { queued, running, waiting, failed, done };

struct TransferFailure
{
    QString code;
    bool operator==(const TransferFailure &) const = default;
};

// One upload or download of the transfer queue, as chat attachments see it.
struct Transfer
{
    QString id;
    FileTransferStatus status = FileTransferStatus::queued;
    std::optional<TransferFailure> failure;
    // The stored file node, set once an upload is done.
    std::optional<QString> nodeId;
    bool operator==(const Transfer &) const = default;
};

using TransferList = QList<Transfer>;

// A file the user picked for upload.
struct PickedFile
{
    QString path;
    QString name;
    qint64 sizeBytes = 0;
    QString mime;
    bool operator==(const PickedFile &) const = default;
};

} // namespace halvestra
