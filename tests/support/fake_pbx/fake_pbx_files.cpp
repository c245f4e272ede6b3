/*
 * Plays the file store of the fake PBX: it lists, edits and trashes nodes, takes uploads in chunks
 * and serves contents with ranges. Requests pass through one wrapper that applies scripted faults
 * and the disabled switch before the route's own handler runs. Node and upload records are held in
 * memory, while contents and partly received uploads are files on disk. An upload is created,
 * filled by chunks in whatever order they come, then completed, which checks the digest and turns
 * the assembled file into a new node's content. Tests may change the public state directly or
 * through the builders, and handlers see it at the next request.
 */
#include "support/fake_pbx/fake_pbx_files.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

namespace {

const QString base = QStringLiteral("/api/v1/mobile/files");

// The decoded id in the path segment that many places before the end.
QString idOf(const HttpRequest &request, int fromEnd)
{
    // The path is split while still encoded, so an id holding "%2F" stays one segment and becomes
    // a slash only after decoding. For ".../uploads/u1/chunks/3", 0 gives "3" and 2 gives "u1".
    // The value must be smaller than the number of segments.
    const QStringList segments = request.path.split(u'/');
    return QUrl::fromPercentEncoding(segments.at(segments.size() - 1 - fromEnd).toUtf8());
}

QString queryValue(const HttpRequest &request, const QString &key)
{
    return QUrlQuery(request.query).queryItemValue(key, QUrl::FullyDecoded);
}

HttpResponse noContent()
{
    HttpResponse done;
    done.status = 204;
    return done;
}

HttpResponse notFound()
{
    return HttpResponse::error(404, QStringLiteral("COLLABORATION_NOT_FOUND"),
                               QStringLiteral("No such node."));
}

QString now()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

bool trashed(const QJsonObject &node)
{
    // The key's presence decides, whatever its value, so restoring has to remove the key and not
    // just empty it.
    return node.contains(QStringLiteral("trashedAt"));
}

} // namespace

// The handlers capture this object, so it has to live as long as the server may still call them.
FakePbxFiles::FakePbxFiles(FakePbx &pbx)
    : m_pbx(pbx)
{
    // Chunks and contents live on disk; the log keeps a few kilobytes of each.
    m_pbx.server().recordBodiesUpTo(16 * 1024);
    route("GET", base + QStringLiteral("/spaces"), Route::spaces, [this](const HttpRequest &) {
        return HttpResponse::json(wrapSpaces ? QJsonValue(QJsonObject{{"items", spaces}})
                                             : QJsonValue(spaces));
    });
    route("GET", base + QStringLiteral("/nodes"), Route::nodes,
          [this](const HttpRequest &request) { return listing(request); });
    route("POST", base + QStringLiteral("/folders"), Route::createFolder,
          [this](const HttpRequest &request) {
              const QJsonObject body = request.json().toObject();
              const QJsonValue parent = body.value(QStringLiteral("parentId"));
              // A taken name ends the request before an id is used up or a folder is added.
              if (auto taken = nameTaken(body.value("spaceId").toString(), parent,
                                         body.value("name").toString()))
                  return *taken;
              // Folders, uploads and finished files draw on one counter, so a folder, an upload
              // and its file made in turn are f1, u2 and n3. Tests that add nodes by hand should
              // pick ids that do not collide with these.
              return HttpResponse::json(
                  addFolder(QStringLiteral("f%1").arg(m_nextId++), body.value("spaceId").toString(),
                            body.value("name").toString(),
                            parent.isString() ? std::optional(parent.toString()) : std::nullopt));
          });
    route("PATCH", base + QStringLiteral("/nodes/*"), Route::edit,
          [this](const HttpRequest &request) { return edit(request); });
    route("DELETE", base + QStringLiteral("/nodes/*"), Route::trash,
          [this](const HttpRequest &request) {
              const qsizetype at = indexOf(idOf(request, 0));
              if (at < 0)
                  return notFound();
              // Only this node is marked; its version stays as it was, so an expectedVersion read
              // before trashing still matches after a restore.
              nodes[at].insert(QStringLiteral("trashedAt"), now());
              return noContent();
          });
    route("POST", base + QStringLiteral("/nodes/*/restore"), Route::restore,
          [this](const HttpRequest &request) {
              const qsizetype at = indexOf(idOf(request, 1));
              if (at < 0)
                  return notFound();
              nodes[at].remove(QStringLiteral("trashedAt"));
              return noContent();
          });
    route("GET", base + QStringLiteral("/nodes/*/content"), Route::content,
          [this](const HttpRequest &request) { return content(request); });
    route("GET", base + QStringLiteral("/nodes/*/thumbnail"), Route::thumbnail,
          [this](const HttpRequest &request) {
              const QString id = idOf(request, 1);
              // Only the thumbnail map is asked here, so a test can offer a thumbnail without a
              // node. Storing one through PUT does need an existing node.
              if (!thumbnails.contains(id))
                  return notFound();
              return HttpResponse::bytes(thumbnails.value(id), "image/jpeg");
          });
    route("PUT", base + QStringLiteral("/nodes/*/thumbnail"), Route::putThumbnail,
          [this](const HttpRequest &request) {
              const QString id = idOf(request, 1);
              if (indexOf(id) < 0)
                  return notFound();
              thumbnails.insert(id, request.body);
              return noContent();
          });
    route("POST", base + QStringLiteral("/uploads"), Route::createUpload,
          [this](const HttpRequest &request) {
              const QJsonObject body = request.json().toObject();
              // The name is checked when the upload is created, so a conflict shows before the
              // client has sent a single chunk.
              if (auto taken = nameTaken(body.value("spaceId").toString(), body.value("parentId"),
                                         body.value("name").toString()))
                  return *taken;
              const qint64 size = body.value("sizeBytes").toInteger();
              // Rounds up to whole chunks: 10 bytes in chunks of 4 give (10 + 3) / 4 = 3. An empty
              // file would come to 0, so the minimum of 1 makes it take one chunk too. The chunk
              // size is stored with the upload, so changing the store's chunkBytes later leaves
              // running uploads alone.
              Upload upload{
                  body, std::max<qint64>(1, (size + chunkBytes - 1) / chunkBytes), chunkBytes, {}};
              const QString id = QStringLiteral("u%1").arg(m_nextId++);
              uploads.insert(id, upload);
              return HttpResponse::json(QJsonObject{
                  {"uploadId", id}, {"chunkBytes", chunkBytes}, {"chunkCount", upload.chunkCount}});
          });
    route("GET", base + QStringLiteral("/uploads/*"), Route::uploadStatus,
          [this](const HttpRequest &request) {
              const auto upload = uploads.constFind(idOf(request, 0));
              if (upload == uploads.cend())
                  return HttpResponse::error(404, QStringLiteral("FILES_UPLOAD_EXPIRED"),
                                             QStringLiteral("No such upload."));
              // A QSet has no fixed order; sorting gives the client, and tests comparing answers,
              // an ascending list. A finished upload has left the map, so its status is 404 as for
              // an unknown id.
              QList<qint64> indexes(upload->received.cbegin(), upload->received.cend());
              std::sort(indexes.begin(), indexes.end());
              QJsonArray received;
              for (qint64 index : indexes)
                  received.append(index);
              return HttpResponse::json(QJsonObject{{"receivedChunks", received}});
          });
    route("PUT", base + QStringLiteral("/uploads/*/chunks/*"), Route::chunk,
          [this](const HttpRequest &request) {
              const QString id = idOf(request, 2);
              if (!uploads.contains(id))
                  return HttpResponse::error(410, QStringLiteral("FILES_UPLOAD_EXPIRED"),
                                             QStringLiteral("No such upload."));
              const qint64 index = idOf(request, 0).toLongLong();
              // An unset holdChunk equals no index. The check comes before the chunk is kept, so a
              // held chunk is missing from the upload's status and the client has to send it
              // again.
              if (holdChunk == index)
                  return HttpResponse::ofMode(HttpResponse::Mode::hold);
              // Adds 1 if the index was already there, else 0. This must run before receiveChunk,
              // which inserts the index and would make every chunk look repeated.
              chunksSentAgain += uploads.value(id).received.contains(index);
              receiveChunk(id, index, request.body);
              return noContent();
          });
    route("POST", base + QStringLiteral("/uploads/*/complete"), Route::complete,
          [this](const HttpRequest &request) {
              HttpResponse answer = complete(request);
              // Only successful completes use up the counter, and the work is already done when
              // the answer is dropped. With the counter at 1, the client's second complete finds
              // the id in the completed map and gets the same node.
              if (answer.status == 200 && loseCompleteAnswers > 0) {
                  --loseCompleteAnswers;
                  return HttpResponse::ofMode(HttpResponse::Mode::close);
              }
              return answer;
          });
    route("DELETE", base + QStringLiteral("/uploads/*"), Route::cancelUpload,
          [this](const HttpRequest &request) {
              const QString id = idOf(request, 0);
              // Cancelling drops both the record and the partial file. An unknown id also gets
              // 204, so cancelling twice does no harm, and a node already made from the upload
              // stays.
              uploads.remove(id);
              QFile::remove(diskPath(QStringLiteral("upload"), id));
              return noContent();
          });
}

void FakePbxFiles::route(const QByteArray &method, const QString &pattern, Route which,
                         HttpHandler handler)
{
    // The fault lookup happens per request, so failWith works at any time after construction. A
    // fault comes before the disabled answer, which in turn comes before the handler, so neither
    // changes the store's state.
    m_pbx.server().route(
        method, pattern, m_pbx.signedIn([this, which, handler](const HttpRequest &request) {
            const auto fault = m_faults.find(which);
            // A positive count goes down with each faulted request, and at 0 the entry stays in
            // the map but no longer applies. A count of -1 is never lowered and so lasts.
            if (fault != m_faults.end() && fault->times != 0) {
                if (fault->times > 0)
                    --fault->times;
                return fault->response;
            }
            if (disabled)
                return HttpResponse::error(403, QStringLiteral("COLLABORATION_DISABLED"),
                                           QStringLiteral("Files are off."));
            return handler(request);
        }));
}

void FakePbxFiles::failWith(Route route, HttpResponse response, int times)
{
    // One fault per route: a new one replaces the old along with its remaining count, and times 0
    // lifts it.
    m_faults.insert(route, Fault{std::move(response), times});
}

HttpResponse FakePbxFiles::listing(const HttpRequest &request) const
{
    const QString spaceId = queryValue(request, QStringLiteral("spaceId"));
    const QUrlQuery query(request.query);
    // Without a parentId the value is JSON null, which equals the explicit null that the builders
    // give to nodes at the top of a space.
    const QJsonValue parent = query.hasQueryItem(QStringLiteral("parentId"))
                                  ? QJsonValue(queryValue(request, QStringLiteral("parentId")))
                                  : QJsonValue();
    const bool inTrash = queryValue(request, QStringLiteral("trashed")) == u"true";
    QJsonArray matching;
    for (const QJsonObject &node : nodes) {
        if (node.value("spaceId").toString() != spaceId || trashed(node) != inTrash)
            continue;
        // The trash lists every trashed node of the space, wherever it was.
        if (!inTrash && node.value("parentId") != parent)
            continue;
        matching.append(node);
    }
    // The cursor is simply the offset of the next item, and a missing one converts to 0. With 5
    // matches and pageSize 2 the pages start at 0, 2 and 4; the first two carry "2" and "4", and
    // the last has no cursor since 4 + 2 is not below 5. The offset counts matches at the time of
    // the request, so nodes added or removed between pages shift what follows.
    const qsizetype from = queryValue(request, QStringLiteral("cursor")).toLongLong();
    QJsonObject page{{"items", QJsonArray()}};
    QJsonArray items;
    for (qsizetype i = from; i < matching.size() && i < from + pageSize; ++i)
        items.append(matching.at(i));
    page.insert(QStringLiteral("items"), items);
    if (from + pageSize < matching.size())
        page.insert(QStringLiteral("nextCursor"), QString::number(from + pageSize));
    if (!parent.isNull())
        page.insert(QStringLiteral("breadcrumbs"), breadcrumbsTo(parent));
    return HttpResponse::json(page);
}

QJsonArray FakePbxFiles::breadcrumbsTo(const QJsonValue &parentId) const
{
    QJsonArray trail;
    QJsonValue at = parentId;
    // Climbs from the folder to the top and puts each ancestor in front, so the trail reads from
    // the outermost folder down to the listed one. It ends at a null parent, or early at an id
    // that no node has.
    while (at.isString()) {
        const auto folder = node(at.toString());
        if (!folder)
            break;
        trail.prepend(QJsonObject{{"id", folder->value("id")}, {"name", folder->value("name")}});
        at = folder->value("parentId");
    }
    return trail;
}

HttpResponse FakePbxFiles::edit(const HttpRequest &request)
{
    const qsizetype at = indexOf(idOf(request, 0));
    if (at < 0)
        return notFound();
    QJsonObject current = nodes.at(at);
    const QJsonObject body = request.json().toObject();
    // A missing expectedVersion reads as -1, which cannot match the versions made here, as they
    // start at 1 and only grow. The first of two edits sent with the same version wins and the
    // second gets 409.
    if (body.value("expectedVersion").toInteger(-1) != current.value("version").toInteger())
        return HttpResponse::error(409, QStringLiteral("COLLABORATION_CONFLICT"),
                                   QStringLiteral("The node changed."));
    // A parentId that is present but null moves the node to the top of its space, while an absent
    // one leaves it where it is. That is why the key is tested and not the value.
    const QJsonValue target =
        body.contains("parentId") ? body.value("parentId") : current.value("parentId");
    // Both the present and the future parent are checked, so the rule covers moves in, moves out
    // and renames in place.
    if (olderContentFolders.contains(current.value("parentId").toString()) ||
        olderContentFolders.contains(target.toString()))
        return HttpResponse::error(403, QStringLiteral("COLLABORATION_FORBIDDEN"),
                                   QStringLiteral("The folder holds older content."));
    const QString space = body.value("spaceId").toString(current.value("spaceId").toString());
    const QString name = body.value("name").toString(current.value("name").toString());
    // The node's own id is excepted, or an edit that keeps name and place would conflict with
    // itself.
    if (auto taken = nameTaken(space, target, name, current.value("id").toString()))
        return *taken;
    current.insert(QStringLiteral("name"), name);
    current.insert(QStringLiteral("spaceId"), space);
    current.insert(QStringLiteral("parentId"), target);
    current.insert(QStringLiteral("version"), current.value("version").toInteger() + 1);
    current.insert(QStringLiteral("updatedAt"), now());
    // All changes are made on a copy and stored only here, so a refused edit leaves the node
    // untouched. Raising the version also changes the ETag, even for a mere rename.
    nodes[at] = current;
    return HttpResponse::json(current);
}

void FakePbxFiles::cutContent(qint64 afterBytes, int times, bool stall)
{
    // A new call replaces the remaining cuts of an earlier one; counts do not add up.
    m_cutAfter = afterBytes;
    m_cuts = times;
    m_stall = stall;
}

void FakePbxFiles::slowContent(qint64 bytesPerSecond, int times)
{
    m_slowRate = bytesPerSecond;
    m_slowAnswers = times;
}

HttpResponse FakePbxFiles::content(const HttpRequest &request)
{
    HttpResponse whole = wholeContent(request);
    // Error answers pass unchanged and use up neither counter, so a scripted cut or slow answer
    // waits for the next one that carries content. Both can apply to the same answer.
    if (whole.status != 200 && whole.status != 206)
        return whole;
    if (m_cuts > 0) {
        --m_cuts;
        whole.mode = HttpResponse::Mode::cut;
        whole.cutAfter = m_cutAfter;
        whole.keepOpen = m_stall;
    }
    if (m_slowAnswers > 0) {
        --m_slowAnswers;
        whole.bytesPerSecond = m_slowRate;
    }
    return whole;
}

HttpResponse FakePbxFiles::wholeContent(const HttpRequest &request) const
{
    const QString id = idOf(request, 1);
    const auto found = node(id);
    // Folders have a node but no content file, so they get 404 here as well.
    if (!found || !hasContent(id))
        return notFound();
    const QString path = contentPath(id);
    const qint64 size = QFileInfo(path).size();
    const QByteArray etag = etagOf(*found);
    const QByteArray range = request.header("range");
    const QByteArray ifRange = request.header("if-range");
    // A range counts only if the client names no ETag or the current one. After a version change
    // the old ETag fails and the whole content is sent with 200, so the client does not join old
    // bytes to new ones.
    if (range.startsWith("bytes=") && (ifRange.isEmpty() || ifRange == etag)) {
        // Reads the open-ended form only: "bytes=4-" has 8 characters, so one character is taken
        // from position 6, giving 4. For a content of 10 bytes the answer is 206 with 6 bytes and
        // "bytes 4-9/10".
        const qint64 from = range.mid(6, range.size() - 7).toLongLong();
        // Starting exactly at the end is already out of range, so a client that holds all the
        // bytes and asks for more gets 416.
        if (from >= size)
            return HttpResponse::error(416, QStringLiteral("FILES_RANGE_INVALID"),
                                       QStringLiteral("Nothing there."));
        HttpResponse part =
            HttpResponse::fileBytes(path, from, size - from, "application/octet-stream");
        part.status = 206;
        return part.withHeader("etag", etag)
            .withHeader("content-range", "bytes " + QByteArray::number(from) + '-' +
                                             QByteArray::number(size - 1) + '/' +
                                             QByteArray::number(size));
    }
    return HttpResponse::fileBytes(path, 0, size, "application/octet-stream")
        .withHeader("etag", etag);
}

HttpResponse FakePbxFiles::complete(const HttpRequest &request)
{
    const QString id = idOf(request, 1);
    // This lookup has to come first: a finished upload is no longer in the uploads map and would
    // otherwise get 404 on a repeated complete.
    if (completed.contains(id))
        return HttpResponse::json(completed.value(id));
    const auto upload = uploads.constFind(id);
    if (upload == uploads.cend())
        return HttpResponse::error(404, QStringLiteral("FILES_UPLOAD_EXPIRED"),
                                   QStringLiteral("No such upload."));
    const QString assembled = diskPath(QStringLiteral("upload"), id);
    QFile body(assembled);
    QCryptographicHash digest(QCryptographicHash::Sha256);
    // The digest covers the assembled file and is computed only when every chunk is there. The set
    // counts distinct indexes, so a chunk sent twice does not stand in for a missing one.
    if (upload->received.size() == upload->chunkCount && body.open(QIODevice::ReadOnly))
        digest.addData(&body);
    body.close();
    // The client's digest has to be lower-case hex, as toHex writes it. A refusal keeps the upload
    // and its chunks, so the client can send what is missing and complete again.
    if (upload->received.size() != upload->chunkCount ||
        request.json().toObject().value("sha256").toString().toLatin1() != digest.result().toHex())
        return HttpResponse::error(422, QStringLiteral("FILES_CHECKSUM_MISMATCH"),
                                   QStringLiteral("The content differs."));
    const QJsonObject asked = upload->request;
    QJsonObject file = addFile(
        QStringLiteral("n%1").arg(m_nextId++), asked.value("spaceId").toString(),
        asked.value("name").toString(), QByteArray(),
        asked.value("parentId").isString() ? std::optional(asked.value("parentId").toString())
                                           : std::nullopt);
    const QString nodeId = file.value("id").toString();
    // addFile has just written an empty content file under this name, and QFile::rename does not
    // replace an existing file, so that one has to go first. Renaming moves the assembled body
    // into place without reading it into memory.
    QFile::remove(contentPath(nodeId));
    QFile::rename(assembled, contentPath(nodeId));
    // addFile recorded a size of 0 and a general type, so both are set again from the moved file
    // and the upload request.
    file.insert(QStringLiteral("sizeBytes"), QFileInfo(contentPath(nodeId)).size());
    file.insert(QStringLiteral("mime"), asked.value("mime"));
    // Relies on addFile appending its node at the end; the corrected copy must overwrite that
    // entry, with nothing added in between.
    nodes.last() = file;
    uploads.remove(id);
    completed.insert(id, file);
    return HttpResponse::json(file);
}

std::optional<HttpResponse> FakePbxFiles::nameTaken(const QString &spaceId,
                                                    const QJsonValue &parentId, const QString &name,
                                                    const QString &except) const
{
    // A parentId absent from the request is undefined, which does not equal null in a QJsonValue
    // comparison. Turning everything but a string into null makes absent and null both mean the
    // top of the space.
    const QJsonValue parent = parentId.isString() ? parentId : QJsonValue();
    for (const QJsonObject &node : nodes) {
        // Names clash only within one folder of one space, compared with case. Trashed nodes do
        // not hold on to their names.
        if (node.value("spaceId").toString() == spaceId && node.value("parentId") == parent &&
            node.value("name").toString() == name && !trashed(node) &&
            node.value("id").toString() != except)
            return HttpResponse::error(409, QStringLiteral("FILES_NAME_CONFLICT"),
                                       QStringLiteral("The name is taken."));
    }
    return std::nullopt;
}

QJsonObject FakePbxFiles::addSpace(const QString &id, const QString &kind, const QString &title,
                                   const std::optional<QString> &numberLabel)
{
    QJsonObject space{{"id", id},       {"kind", kind},          {"title", title},
                      {"usedBytes", 0}, {"quotaBytes", 1 << 20}, {"state", "active"}};
    if (numberLabel)
        space.insert(QStringLiteral("numberLabel"), *numberLabel);
    spaces.append(space);
    return space;
}

QJsonObject FakePbxFiles::made(QJsonObject node)
{
    node.insert(QStringLiteral("version"), 1);
    node.insert(QStringLiteral("createdByName"), QStringLiteral("Anna Nowak"));
    node.insert(QStringLiteral("updatedAt"), now());
    // The new node goes to the end of the list, which sets its place in listings and which
    // complete depends on. The returned object is a copy, so changing it does not change the
    // store.
    nodes.append(node);
    return node;
}

QJsonObject FakePbxFiles::addFolder(const QString &id, const QString &spaceId, const QString &name,
                                    const std::optional<QString> &parentId)
{
    // The parent is written as an explicit null when there is none, because listings and name
    // checks compare with null and would pass over a node that lacks the key.
    return made(QJsonObject{{"id", id},
                            {"spaceId", spaceId},
                            {"kind", "folder"},
                            {"name", name},
                            {"parentId", parentId ? QJsonValue(*parentId) : QJsonValue()}});
}

QJsonObject FakePbxFiles::addFile(const QString &id, const QString &spaceId, const QString &name,
                                  const QByteArray &content, const std::optional<QString> &parentId)
{
    setContent(id, content);
    return made(QJsonObject{{"id", id},
                            {"spaceId", spaceId},
                            {"kind", "file"},
                            {"name", name},
                            {"sizeBytes", content.size()},
                            {"mime", "application/octet-stream"},
                            {"parentId", parentId ? QJsonValue(*parentId) : QJsonValue()}});
}

QString FakePbxFiles::diskPath(const QString &kind, const QString &id) const
{
    // Ids are the test's or the store's own, but hex keeps any of them a plain file name.
    return m_disk.filePath(kind + u'-' + QString::fromLatin1(id.toUtf8().toHex()));
}

QString FakePbxFiles::contentPath(const QString &id) const
{
    return diskPath(QStringLiteral("content"), id);
}

void FakePbxFiles::setContent(const QString &id, const QByteArray &bytes)
{
    // Only the file on disk changes. The node's sizeBytes and version stay, and with them the
    // ETag, so a test that replaces content and wants clients to notice must update the node too.
    QFile file(contentPath(id));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("The fake file store cannot write %s", qPrintable(file.fileName()));
}

bool FakePbxFiles::hasContent(const QString &id) const
{
    return QFileInfo::exists(contentPath(id));
}

QByteArray FakePbxFiles::contentOf(const QString &id) const
{
    QFile file(contentPath(id));
    // A missing content also reads as empty; hasContent tells the two apart.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void FakePbxFiles::receiveChunk(const QString &uploadId, qint64 index, const QByteArray &bytes)
{
    // Creates the record if the id is not listed yet, and such a record has chunkBytes 0 until the
    // next lines set it.
    Upload &upload = uploads[uploadId];
    if (upload.chunkBytes == 0)
        upload.chunkBytes = chunkBytes;
    QFile file(diskPath(QStringLiteral("upload"), uploadId));
    // ReadWrite keeps what is already in the file, where WriteOnly alone would truncate it and
    // lose earlier chunks. Each chunk goes to its own offset, index 2 with chunks of 4 bytes to
    // offset 8, so order does not matter and a repeated chunk overwrites itself.
    if (!file.open(QIODevice::ReadWrite) || !file.seek(index * upload.chunkBytes) ||
        file.write(bytes) != bytes.size())
        qFatal("The fake file store cannot write %s", qPrintable(file.fileName()));
    upload.received.insert(index);
}

std::optional<QJsonObject> FakePbxFiles::node(const QString &id) const
{
    const qsizetype at = indexOf(id);
    return at < 0 ? std::nullopt : std::optional(nodes.at(at));
}

QByteArray FakePbxFiles::etagOf(const QJsonObject &node)
{
    // Node n3 at version 2 gives "n3-2", with the quotes included, since If-Range is compared with
    // the whole string.
    return '"' + node.value("id").toString().toUtf8() + '-' +
           QByteArray::number(node.value("version").toInteger()) + '"';
}

qsizetype FakePbxFiles::indexOf(const QString &id) const
{
    // A linear search that returns the first match, so a second node with the same id would be out
    // of reach. The position holds only until the list changes.
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        if (nodes.at(i).value("id").toString() == id)
            return i;
    }
    return -1;
}

QList<HttpRequest> FakePbxFiles::requests() const
{
    QList<HttpRequest> matching;
    for (const HttpRequest &request : m_pbx.server().requests()) {
        // Picks out by path prefix, leaving out what the same server got for other parts of the
        // PBX.
        if (request.path.startsWith(base))
            matching << request;
    }
    return matching;
}

QStringList FakePbxFiles::requestLog() const
{
    QStringList log;
    for (const HttpRequest &request : requests())
        log << QString::fromLatin1(request.method) + u' ' + request.path;
    return log;
}
