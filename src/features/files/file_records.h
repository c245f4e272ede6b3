#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>
#include <set>

// The shared file store's records as the PBX sends them. Every reader throws FormatException for
// a reply it cannot take: "Expected a JSON object." where an object belongs, a missing required
// key or a value of another type; the API client reports both as "API_RESPONSE_INVALID". Whole
// numbers accept any JSON number, truncated; one beyond 64 bits fails its record.
namespace halvestra {

// Declared in the order spaces are listed in.
enum class SpaceKind { personal, sharedNumber, group };
enum class SpaceState { active, awaitingHandover, closed };
enum class NodeKind { folder, file };

// Wire texts; an absent or unknown text reads as the first value (personal, active) and as a
// file for a node.
QString toWire(SpaceKind kind);
QString toWire(SpaceState state);
QString toWire(NodeKind kind);
SpaceKind spaceKindFromWire(const QString &text);
SpaceState spaceStateFromWire(const QString &text);
NodeKind nodeKindFromWire(const QString &text);

struct FileSpace
{
    QString id;
    SpaceKind kind = SpaceKind::personal;
    QString title;
    std::optional<QString> numberLabel;
    qint64 usedBytes = 0;
    qint64 quotaBytes = 0;
    SpaceState state = SpaceState::active;
    bool operator==(const FileSpace &) const = default;

    static FileSpace fromJson(const QJsonObject &json);
};

// A file or a folder. The wire's "parentId" and "trashedAt" are checked but not kept: no view
// asks a node for its parent or for when it was trashed.
struct FileNode
{
    QString id;
    QString spaceId;
    NodeKind kind = NodeKind::file;
    QString name;
    // None for folders.
    std::optional<qint64> sizeBytes;
    std::optional<QString> mime;
    // The PBX's edit counter, sent back on rename and move; part of the download's folder.
    qint64 version = 0;
    bool hasThumbnail = false;
    QString createdByName;
    QDateTime updatedAt;
    bool operator==(const FileNode &) const = default;

    static FileNode fromJson(const QJsonObject &json);
};

struct Breadcrumb
{
    QString id;
    QString name;
    bool operator==(const Breadcrumb &) const = default;
};

// One page of a folder listing; breadcrumbs run from the space's root to the listed folder.
struct NodePage
{
    QList<FileNode> items;
    QList<Breadcrumb> breadcrumbs;
    // None on the last page.
    std::optional<QString> nextCursor;
    bool operator==(const NodePage &) const = default;

    static NodePage fromJson(const QJsonValue &json);
};

// The PBX's answer to a new upload: every chunk but the last holds chunkBytes bytes.
struct UploadTicket
{
    QString uploadId;
    qint64 chunkBytes = 0;
    qint64 chunkCount = 0;
    bool operator==(const UploadTicket &) const = default;

    static UploadTicket fromJson(const QJsonValue &json);
};

// The space list: a bare array, or an object holding it as "items".
QList<FileSpace> readSpaces(const QJsonValue &json);
FileNode readNode(const QJsonValue &json);
// {"receivedChunks": [...]}: the chunk indexes, each once.
std::set<qint64> readReceivedChunks(const QJsonValue &json);

} // namespace halvestra
