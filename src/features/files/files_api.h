#pragma once

#include "features/files/file_records.h"
#include "platform/api/api_client.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <set>

namespace halvestra {

// The PBX's shared file store over one client (the pinned collaboration client), every path
// under "/v1/mobile/files". Ids enter paths as single percent-encoded segments, the dot names
// refused, so no id reaches another resource. It keeps no state: make one whenever a client is
// at hand. Every failure is an ApiException; an unreadable answer is "API_RESPONSE_INVALID".
class FilesApi
{
public:
    explicit FilesApi(std::shared_ptr<ApiClient> client);

    const std::shared_ptr<ApiClient> &client() const { return m_client; }

    QCoro::Task<QList<FileSpace>> spaces() const;
    // A space's root without a parent; "trashed" and "cursor" go only when asked for.
    QCoro::Task<NodePage> nodes(QString spaceId, std::optional<QString> parentId,
                                bool trashed = false,
                                std::optional<QString> cursor = std::nullopt) const;
    QCoro::Task<FileNode> createFolder(QString name, std::optional<QString> parentId,
                                       QString spaceId) const;
    // Both edits send the node's version back as "expectedVersion".
    QCoro::Task<FileNode> rename(FileNode node, QString name) const;
    // No target folder means the target space's root; "spaceId" goes only for another space.
    QCoro::Task<FileNode> move(FileNode node, std::optional<QString> parentId,
                               QString spaceId) const;
    QCoro::Task<void> trash(QString nodeId) const;
    QCoro::Task<void> restore(QString nodeId) const;
    // The content as an open stream without a receive time-out. From byte 1 on it asks for the
    // rest ("Range") and, given the earlier ETag, only while that content is the same
    // ("If-Range"); a 206 status means the range was honoured.
    QCoro::Task<ApiByteStream> content(QString nodeId, CancelToken cancel, qint64 from = 0,
                                       std::optional<QString> etag = std::nullopt) const;
    // An empty answer gives no bytes.
    QCoro::Task<QByteArray> thumbnail(QString nodeId) const;
    QCoro::Task<void> putThumbnail(QString nodeId, QByteArray jpeg) const;

    QCoro::Task<UploadTicket> createUpload(bool attachment, QString mime, QString name,
                                           std::optional<QString> parentId, qint64 sizeBytes,
                                           QString spaceId) const;
    QCoro::Task<std::set<qint64>> receivedChunks(QString uploadId) const;
    QCoro::Task<void> uploadChunk(QString uploadId, qint64 index, QByteArray bytes,
                                  SendProgress onProgress, CancelToken cancel) const;
    // sha256 is the whole file's digest in lower-case hexadecimal.
    QCoro::Task<FileNode> completeUpload(QString uploadId, QString sha256) const;
    QCoro::Task<void> cancelUpload(QString uploadId) const;

private:
    std::shared_ptr<ApiClient> m_client;
};

} // namespace halvestra
