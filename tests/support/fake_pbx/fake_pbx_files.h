#pragma once

#include "support/fake_pbx/fake_pbx.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

// The shared file store of a FakePbx, served from the state below to signed-in requests: spaces,
// a node tree with versions, parents and trash, cursor pages, uploads in chunks and contents
// with ranges. Contents and received chunks live in files of a private folder and are streamed
// from there, so a body of gigabytes costs no memory. Ids arrive percent-encoded and are decoded
// before they are looked up.
class FakePbxFiles
{
public:
    enum class Route {
        spaces,
        nodes,
        createFolder,
        edit,
        trash,
        restore,
        content,
        thumbnail,
        putThumbnail,
        createUpload,
        uploadStatus,
        chunk,
        complete,
        cancelUpload,
    };

    explicit FakePbxFiles(FakePbx &pbx);

    // Space objects; answered as {"items": [...]} when wrapSpaces is set.
    QJsonArray spaces;
    bool wrapSpaces = false;
    // Node objects in listing order, trashed ones carrying "trashedAt".
    QList<QJsonObject> nodes;
    // Items per listing page; a page that is not the last carries a cursor.
    int pageSize = 50;
    // Folders marked as holding older content: nothing is renamed or moved into or out of them.
    QSet<QString> olderContentFolders;
    // Every route answers 403 "COLLABORATION_DISABLED".
    bool disabled = false;
    // The contents per node id, kept on disk.
    void setContent(const QString &id, const QByteArray &bytes);
    bool hasContent(const QString &id) const;
    QByteArray contentOf(const QString &id) const;
    QString contentPath(const QString &id) const;
    // The thumbnails per node id.
    QMap<QString, QByteArray> thumbnails;
    // What a new upload is cut into.
    qint64 chunkBytes = 4;

    // An upload's chunks are written into one file at their places; chunkBytes 0 takes the
    // store's at the first chunk.
    struct Upload
    {
        QJsonObject request;
        qint64 chunkCount = 0;
        qint64 chunkBytes = 0;
        QSet<qint64> received;
    };
    QMap<QString, Upload> uploads;
    // Keeps a chunk of a listed upload as if it had arrived.
    void receiveChunk(const QString &uploadId, qint64 index, const QByteArray &bytes);
    // Finished uploads by id and the node each made: a second complete names it again.
    QMap<QString, QJsonObject> completed;

    // The chunk of this index is held unanswered (and not kept) while set.
    std::optional<qint64> holdChunk;
    // The next completes finish the upload and then cut the connection instead of answering.
    int loseCompleteAnswers = 0;
    // The next `times` content answers stop after that many bytes of their body: the connection
    // closes, or stays open without more when stall is set.
    void cutContent(qint64 afterBytes, int times = 1, bool stall = false);
    // The next `times` content answers send their body at this many bytes a second.
    void slowContent(qint64 bytesPerSecond, int times = 1);
    // Chunks that arrived again after the PBX had kept them once.
    int chunksSentAgain = 0;

    // A route answers this instead of its own answer: an error body, another status, silence
    // or a cut connection; `times` requests (every one with -1).
    void failWith(Route route, HttpResponse response, int times = -1);

    // Builders of the wire objects; they are also added to the state.
    QJsonObject addSpace(const QString &id, const QString &kind, const QString &title,
                         const std::optional<QString> &numberLabel = std::nullopt);
    QJsonObject addFolder(const QString &id, const QString &spaceId, const QString &name,
                          const std::optional<QString> &parentId = std::nullopt);
    QJsonObject addFile(const QString &id, const QString &spaceId, const QString &name,
                        const QByteArray &content,
                        const std::optional<QString> &parentId = std::nullopt);

    std::optional<QJsonObject> node(const QString &id) const;
    // The content's strong ETag: it changes with the node's version.
    static QByteArray etagOf(const QJsonObject &node);

    // The requests that reached the file store.
    QList<HttpRequest> requests() const;
    // The same as "METHOD path" (path still encoded).
    QStringList requestLog() const;

private:
    void route(const QByteArray &method, const QString &pattern, Route which, HttpHandler handler);
    HttpResponse listing(const HttpRequest &request) const;
    HttpResponse edit(const HttpRequest &request);
    HttpResponse content(const HttpRequest &request);
    HttpResponse wholeContent(const HttpRequest &request) const;
    HttpResponse complete(const HttpRequest &request);
    std::optional<HttpResponse> nameTaken(const QString &spaceId, const QJsonValue &parentId,
                                          const QString &name, const QString &except = {}) const;
    qsizetype indexOf(const QString &id) const;
    QJsonArray breadcrumbsTo(const QJsonValue &parentId) const;
    QJsonObject made(QJsonObject node);
    QString diskPath(const QString &kind, const QString &id) const;

    FakePbx &m_pbx;
    struct Fault
    {
        HttpResponse response;
        int times = -1;
    };
    QMap<Route, Fault> m_faults;
    int m_nextId = 1;
    qint64 m_cutAfter = 0;
    int m_cuts = 0;
    bool m_stall = false;
    qint64 m_slowRate = 0;
    int m_slowAnswers = 0;
    QTemporaryDir m_disk;
};
