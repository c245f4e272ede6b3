/*
 * Maps the operations of the PBX's file store onto HTTP calls below one base path. Each method
 * builds its path and its query, headers or body from the arguments, passes them to the shared
 * ApiClient, with a record reader where JSON comes back, and awaits the answer. The client is the
 * only state the methods use. An upload ties several calls together by its id: createUpload gives
 * the id, uploadChunk sends the parts, receivedChunks tells which have arrived, and completeUpload
 * or cancelUpload ends it.
 */
#include "features/files/files_api.h"

#include "platform/api/path_segment.h"

namespace halvestra {

namespace {

const QString filesBase = QStringLiteral("/v1/mobile/files");

QString nodePath(const QString &nodeId)
{
    // An id goes through pathSegment before it joins a path, here and in uploadPath. A new
    // endpoint must do the same: joined raw, an id holding a "/" would change which resource the
    // path names.
    return filesBase + QStringLiteral("/nodes/") + pathSegment(nodeId);
}

QString uploadPath(const QString &uploadId)
{
    return filesBase + QStringLiteral("/uploads/") + pathSegment(uploadId);
}

// Where a new folder or file goes and its name, the first keys of both bodies.
OrderedJsonObject newNodeBody(const QString &spaceId, const std::optional<QString> &parentId,
                              const QString &name)
{
    OrderedJsonObject body;
    body.insert(QStringLiteral("spaceId"), spaceId);
    // Without a parent the key is left out, whereas move sends an explicit null.
    if (parentId)
        body.insert(QStringLiteral("parentId"), *parentId);
    body.insert(QStringLiteral("name"), name);
    return body;
}

// A call whose answer carries nothing; the task holds the client, as the FilesApi may be a
// temporary of the caller.
QCoro::Task<void> sendWithoutAnswer(std::shared_ptr<ApiClient> client, QByteArray method,
                                    QString path)
{
    auto request = client->sendJson(std::move(method), std::move(path), {}, std::nullopt);
    // There is no result to return, but awaiting still matters: it passes a failure of the request
    // on to the caller.
    co_await std::move(request);
}

} // namespace

FilesApi::FilesApi(std::shared_ptr<ApiClient> client)
    : m_client(std::move(client))
{}

// Each coroutine holds the client in its frame: this object may be a temporary of the caller.

QCoro::Task<QList<FileSpace>> FilesApi::spaces() const
{
    // A QCoro task starts running at the call, so this copy is made while the object still exists.
    // After the first co_await nothing may touch a member; the methods below keep to the same
    // rule.
    const std::shared_ptr<ApiClient> client = m_client;
    auto request = client->get(filesBase + QStringLiteral("/spaces"), &readSpaces);
    co_return co_await std::move(request);
}

QCoro::Task<NodePage> FilesApi::nodes(QString spaceId, std::optional<QString> parentId,
                                      bool trashed, std::optional<QString> cursor) const
{
    const std::shared_ptr<ApiClient> client = m_client;
    // Optional filters are left out rather than sent empty. The cursor is the nextCursor of the
    // page before, and none asks for the first page; the other arguments should stay the same from
    // page to page.
    QueryMap query{{QStringLiteral("spaceId"), spaceId}};
    if (parentId)
        query.insert(QStringLiteral("parentId"), *parentId);
    if (trashed)
        query.insert(QStringLiteral("trashed"), QStringLiteral("true"));
    if (cursor)
        query.insert(QStringLiteral("cursor"), *cursor);
    auto request = client->get(filesBase + QStringLiteral("/nodes"), &NodePage::fromJson, query);
    co_return co_await std::move(request);
}

QCoro::Task<FileNode> FilesApi::createFolder(QString name, std::optional<QString> parentId,
                                             QString spaceId) const
{
    const std::shared_ptr<ApiClient> client = m_client;
    // newNodeBody takes these three in the reverse order of this method. The space id and the name
    // are both QString, so a mix-up would still compile.
    const OrderedJsonObject body = newNodeBody(spaceId, parentId, name);
    auto request = client->post(filesBase + QStringLiteral("/folders"), &readNode, body);
    co_return co_await std::move(request);
}

QCoro::Task<FileNode> FilesApi::rename(FileNode node, QString name) const
{
    const std::shared_ptr<ApiClient> client = m_client;
    const QString path = nodePath(node.id);
    OrderedJsonObject body;
    body.insert(QStringLiteral("name"), name);
    // Sends the version the caller last saw, so the PBX can tell an edit based on an outdated
    // node. Use the returned node for the next edit, as the old one still carries the old version.
    body.insert(QStringLiteral("expectedVersion"), QJsonValue(node.version));
    auto request = client->patch(path, &readNode, body);
    co_return co_await std::move(request);
}

QCoro::Task<FileNode> FilesApi::move(FileNode node, std::optional<QString> parentId,
                                     QString spaceId) const
{
    const std::shared_ptr<ApiClient> client = m_client;
    const QString path = nodePath(node.id);
    OrderedJsonObject body;
    // No parent is sent as an explicit null, which the PBX can tell apart from a body that does
    // not mention the parent.
    body.insert(QStringLiteral("parentId"), parentId ? QJsonValue(*parentId) : QJsonValue());
    // A move inside the same space leaves the key out; the space is named just when it changes.
    if (spaceId != node.spaceId)
        body.insert(QStringLiteral("spaceId"), spaceId);
    body.insert(QStringLiteral("expectedVersion"), QJsonValue(node.version));
    auto request = client->patch(path, &readNode, body);
    co_return co_await std::move(request);
}

QCoro::Task<void> FilesApi::trash(QString nodeId) const
{
    // This is no coroutine: the client is copied into the helper's task during the call, so it
    // needs no local copy first. The same holds for restore and cancelUpload.
    return sendWithoutAnswer(m_client, "DELETE", nodePath(nodeId));
}

QCoro::Task<void> FilesApi::restore(QString nodeId) const
{
    return sendWithoutAnswer(m_client, "POST", nodePath(nodeId) + QStringLiteral("/restore"));
}

QCoro::Task<ApiByteStream> FilesApi::content(QString nodeId, CancelToken cancel, qint64 from,
                                             std::optional<QString> etag) const
{
    const std::shared_ptr<ApiClient> client = m_client;
    HeaderMap headers;
    // At 0 no range is sent and the whole content is asked for. With from = 4096 the header is
    // "bytes=4096-", from that byte to the end.
    if (from > 0) {
        headers.insert("range", "bytes=" + QByteArray::number(from) + '-');
        // By the HTTP standard, If-Range makes the server send the whole content when the ETag no
        // longer matches. The caller must therefore check that the answer is partial before it
        // appends to what it has.
        if (etag)
            headers.insert("if-range", etag->toUtf8());
    }
    auto request = client->openStream(nodePath(nodeId) + QStringLiteral("/content"),
                                      std::move(cancel), std::move(headers));
    // Hands over the opened stream, not the bytes; reading it is left to the caller, who holds the
    // other copy of the cancel token.
    co_return co_await std::move(request);
}

QCoro::Task<QByteArray> FilesApi::thumbnail(QString nodeId) const
{
    const std::shared_ptr<ApiClient> client = m_client;
    auto request = client->getBytes(nodePath(nodeId) + QStringLiteral("/thumbnail"));
    co_return co_await std::move(request);
}

QCoro::Task<void> FilesApi::putThumbnail(QString nodeId, QByteArray jpeg) const
{
    const std::shared_ptr<ApiClient> client = m_client;
    // Uses the same putBytes as the chunks, but without progress or a cancel token.
    auto request = client->putBytes(nodePath(nodeId) + QStringLiteral("/thumbnail"),
                                    std::move(jpeg), QStringLiteral("image/jpeg"));
    co_await std::move(request);
}

QCoro::Task<UploadTicket> FilesApi::createUpload(bool attachment, QString mime, QString name,
                                                 std::optional<QString> parentId, qint64 sizeBytes,
                                                 QString spaceId) const
{
    const std::shared_ptr<ApiClient> client = m_client;
    OrderedJsonObject body = newNodeBody(spaceId, parentId, name);
    body.insert(QStringLiteral("sizeBytes"), QJsonValue(sizeBytes));
    body.insert(QStringLiteral("mime"), mime);
    // An ordinary upload carries no purpose at all, so the key's absence is what marks it.
    if (attachment)
        body.insert(QStringLiteral("purpose"), "attachment");
    auto request =
        client->post(filesBase + QStringLiteral("/uploads"), &UploadTicket::fromJson, body);
    co_return co_await std::move(request);
}

QCoro::Task<std::set<qint64>> FilesApi::receivedChunks(QString uploadId) const
{
    const std::shared_ptr<ApiClient> client = m_client;
    // The same path as cancelUpload, told apart by the method. A resumed upload can skip the
    // indexes returned here.
    auto request = client->get(uploadPath(uploadId), &readReceivedChunks);
    co_return co_await std::move(request);
}

QCoro::Task<void> FilesApi::uploadChunk(QString uploadId, qint64 index, QByteArray bytes,
                                        SendProgress onProgress, CancelToken cancel) const
{
    const std::shared_ptr<ApiClient> client = m_client;
    // The index in the path says which part these bytes are. Neither it nor the length is checked
    // here: the caller has to cut the file by the ticket's chunkBytes.
    const QString path = uploadPath(uploadId) + QStringLiteral("/chunks/") + QString::number(index);
    auto request =
        client->putBytes(path, std::move(bytes), QStringLiteral("application/octet-stream"),
                         std::move(onProgress), std::move(cancel));
    co_await std::move(request);
}

QCoro::Task<FileNode> FilesApi::completeUpload(QString uploadId, QString sha256) const
{
    const std::shared_ptr<ApiClient> client = m_client;
    const QString path = uploadPath(uploadId) + QStringLiteral("/complete");
    OrderedJsonObject body;
    // The digest covers the whole file, not the last chunk, in the hexadecimal form that
    // sha256OfFile returns.
    body.insert(QStringLiteral("sha256"), sha256);
    auto request = client->post(path, &readNode, body);
    co_return co_await std::move(request);
}

QCoro::Task<void> FilesApi::cancelUpload(QString uploadId) const
{
    return sendWithoutAnswer(m_client, "DELETE", uploadPath(uploadId));
}

} // namespace halvestra
