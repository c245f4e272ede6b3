#pragma once

#include "runtime/json/ordered_json.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace halvestra {

enum class TransferKind { upload, download };

// Where a file transfer stands, in this order: the chat outbox counts the first three as "not
// yet", failed as a failure and done as finished. (The call-transfer status of the phone is
// another thing.)
enum class FileTransferStatus { queued, running, waiting, failed, done };

// Why a transfer stopped for good: a 4xx code of the file store or one made here
// ("CLIENT_FILE_MISSING", "CLIENT_CANNOT_OPEN", "FILES_REMOTE_TOO_LARGE", "FILES_TOO_LARGE",
// "FILES_QUOTA_EXCEEDED"), with the bytes needed and available where they are known.
struct TransferFailure
{
    QString code;
    std::optional<qint64> requiredBytes{};
    std::optional<qint64> availableBytes{};
    bool operator==(const TransferFailure &) const = default;
};

struct Transfer;

// What a copy of a transfer changes. A change left out keeps the old value, so no field can be
// set to none this way; the two clear flags do that, and win over a value given with them.
struct TransferChange
{
    std::optional<qint64> chunkBytes{};
    std::optional<qint64> chunkCount{};
    // No failure any more.
    bool clearFailure = false;
    // No server upload any more: its id, chunk size and chunk count go.
    bool clearUpload = false;
    std::optional<qint64> doneBytes{};
    std::optional<QString> etag{};
    std::optional<TransferFailure> failure{};
    std::optional<QString> name{};
    std::optional<QString> nodeId{};
    std::optional<FileTransferStatus> status{};
    std::optional<QString> uploadId{};
};

// One upload or download of the transfer queue; every change makes a copy. Uploads are stored
// as one row each in the collaboration cache and go on after a restart; downloads live in memory.
struct Transfer
{
    QString id;
    TransferKind kind = TransferKind::upload;
    // For an upload, the name it is created under on the PBX.
    QString name;
    qint64 sizeBytes = 0;
    QString mime;
    FileTransferStatus status = FileTransferStatus::queued;
    qint64 doneBytes = 0;
    std::optional<TransferFailure> failure;
    // Upload: the target space (its title none for the personal space), its quota when queued
    // and the target folder (none for the space's root).
    std::optional<QString> spaceId;
    std::optional<QString> spaceTitle;
    std::optional<qint64> quotaBytes;
    std::optional<QString> parentId;
    // Upload: the app's own copy; download: the downloaded file's final path.
    std::optional<QString> localPath;
    std::optional<QString> uploadId;
    std::optional<qint64> chunkBytes;
    std::optional<qint64> chunkCount;
    // Upload: the new node once done; download: the node downloaded.
    std::optional<QString> nodeId;
    // Download only, never stored: the node version, opening when it arrives, and the content's
    // ETag a resumed download sends back.
    std::optional<qint64> version;
    // An upload made for a chat message: kept when done, for the outbox.
    bool attachment = false;
    bool open = false;
    std::optional<QString> etag;
    bool operator==(const Transfer &) const = default;

    // Done share 0..1; 0 for an empty file.
    double progress() const;
    Transfer copyWith(const TransferChange &change) const;

    // The stored row's JSON, keys in a fixed order, absent values left out.
    OrderedJsonObject toJson() const;
    // Throws FormatException for a row it cannot take, an unknown kind or status included.
    static Transfer fromJson(const QJsonObject &json);
};

using TransferList = QList<Transfer>;

// A file the user picked (or dropped) for upload.
struct PickedFile
{
    QString path;
    QString name;
    qint64 sizeBytes = 0;
    QString mime;
    bool operator==(const PickedFile &) const = default;
};

} // namespace halvestra
