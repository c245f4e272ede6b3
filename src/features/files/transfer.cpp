/*
 * Holds the value logic of a transfer: its progress, its changed copies and its stored JSON. A
 * change never touches the original; copyWith applies the given values to a copy and then the
 * clear flags. toJson and fromJson must agree on keys and on the wire names of kind and status,
 * since one reads the rows the other wrote.
 */
#include "features/files/transfer.h"

#include "runtime/json/record_json.h"

#include <algorithm>

namespace halvestra {

using namespace recordjson;

namespace {

// These texts are what stored rows contain, so changing one makes fromJson refuse rows written
// before. The enumerators' numeric values are not stored.
constexpr WireNames<TransferKind, 2> kindNames{{
    {TransferKind::upload, "upload"},
    {TransferKind::download, "download"},
}};
constexpr WireNames<FileTransferStatus, 5> statusNames{{
    {FileTransferStatus::queued, "queued"},
    {FileTransferStatus::running, "running"},
    {FileTransferStatus::waiting, "waiting"},
    {FileTransferStatus::failed, "failed"},
    {FileTransferStatus::done, "done"},
}};

OrderedJsonObject failureJson(const TransferFailure &failure)
{
    OrderedJsonObject json;
    json.insert(QStringLiteral("code"), failure.code);
    insertIfPresent(json, QStringLiteral("requiredBytes"), failure.requiredBytes);
    insertIfPresent(json, QStringLiteral("availableBytes"), failure.availableBytes);
    return json;
}

// Only the code is required; the two byte counts come back as none when toJson left them out.
TransferFailure readFailure(const QJsonObject &json)
{
    return TransferFailure{requiredString(json, "code"), optionalInt(json, "requiredBytes"),
                           optionalInt(json, "availableBytes")};
}

} // namespace

double Transfer::progress() const
{
    if (sizeBytes == 0)
        return 0;
    // Dividing as doubles keeps the fraction: 150 of 200 bytes gives 0.75, where integers would
    // give 0. The clamp holds the result at 1 if more bytes are counted than the size said, as 250
    // of 200.
    return std::clamp(double(doneBytes) / double(sizeBytes), 0.0, 1.0);
}

Transfer Transfer::copyWith(const TransferChange &change) const
{
    Transfer copy = *this;
    // Tests whether a value was given, not what it is, so a doneBytes of 0 does reset the count.
    const auto take = [](auto &field, const auto &value) {
        if (value)
            field = *value;
    };
    take(copy.chunkBytes, change.chunkBytes);
    take(copy.chunkCount, change.chunkCount);
    take(copy.doneBytes, change.doneBytes);
    take(copy.etag, change.etag);
    take(copy.failure, change.failure);
    take(copy.name, change.name);
    take(copy.nodeId, change.nodeId);
    take(copy.status, change.status);
    take(copy.uploadId, change.uploadId);
    // The clear flags come after the values so that they win: a change with both a failure and
    // clearFailure ends with no failure.
    if (change.clearFailure)
        copy.failure.reset();
    if (change.clearUpload) {
        copy.uploadId.reset();
        copy.chunkBytes.reset();
        copy.chunkCount.reset();
    }
    return copy;
}

// Leaves out version, open and etag, so a transfer read back has their defaults and may differ
// from the one written under operator==.
OrderedJsonObject Transfer::toJson() const
{
    OrderedJsonObject json;
    json.insert(QStringLiteral("id"), id);
    json.insert(QStringLiteral("kind"), wireNameOf(kindNames, kind));
    json.insert(QStringLiteral("name"), name);
    json.insert(QStringLiteral("sizeBytes"), QJsonValue(sizeBytes));
    json.insert(QStringLiteral("mime"), mime);
    json.insert(QStringLiteral("status"), wireNameOf(statusNames, status));
    json.insert(QStringLiteral("doneBytes"), QJsonValue(doneBytes));
    if (failure)
        json.insert(QStringLiteral("failure"), failureJson(*failure));
    insertIfPresent(json, QStringLiteral("spaceId"), spaceId);
    insertIfPresent(json, QStringLiteral("spaceTitle"), spaceTitle);
    insertIfPresent(json, QStringLiteral("quotaBytes"), quotaBytes);
    insertIfPresent(json, QStringLiteral("parentId"), parentId);
    insertIfPresent(json, QStringLiteral("localPath"), localPath);
    insertIfPresent(json, QStringLiteral("uploadId"), uploadId);
    insertIfPresent(json, QStringLiteral("chunkBytes"), chunkBytes);
    insertIfPresent(json, QStringLiteral("chunkCount"), chunkCount);
    insertIfPresent(json, QStringLiteral("nodeId"), nodeId);
    json.insert(QStringLiteral("attachment"), attachment);
    return json;
}

Transfer Transfer::fromJson(const QJsonObject &json)
{
    Transfer transfer;
    transfer.id = requiredString(json, "id");
    transfer.kind = requiredName(kindNames, json, "kind");
    transfer.name = requiredString(json, "name");
    transfer.sizeBytes = requiredInt(json, "sizeBytes");
    transfer.mime = requiredString(json, "mime");
    transfer.status = requiredName(statusNames, json, "status");
    // A row without a count starts from 0, and one without "attachment" is read as a plain upload.
    transfer.doneBytes = intOr(json, "doneBytes", 0);
    if (const auto failure = optionalObject(json, "failure"))
        transfer.failure = readFailure(*failure);
    transfer.spaceId = optionalString(json, "spaceId");
    transfer.spaceTitle = optionalString(json, "spaceTitle");
    transfer.quotaBytes = optionalInt(json, "quotaBytes");
    transfer.parentId = optionalString(json, "parentId");
    transfer.localPath = optionalString(json, "localPath");
    transfer.uploadId = optionalString(json, "uploadId");
    transfer.chunkBytes = optionalInt(json, "chunkBytes");
    transfer.chunkCount = optionalInt(json, "chunkCount");
    transfer.nodeId = optionalString(json, "nodeId");
    transfer.attachment = boolOr(json, "attachment", false);
    return transfer;
}

} // namespace halvestra
