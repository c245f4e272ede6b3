/*
 * Turns parsed JSON from the PBX into value records with the field readers of recordjson. Each
 * enum has one table that serves both directions, so its reading and writing cannot drift apart.
 * Enum texts are read leniently and fall back to a default, while ids, names and sizes marked as
 * required fail the record. The read functions at the end take a whole reply and unwrap it before
 * they hand its objects to the fromJson methods.
 */
#include "features/files/file_records.h"

#include "runtime/format_exception.h"
#include "runtime/json/record_json.h"

#include <QJsonArray>

namespace halvestra {

using namespace recordjson;

namespace {

// A new enumerator needs a row here and a higher count in the type; toWire and the reader below
// then both know it.
constexpr WireNames<SpaceKind, 3> spaceKinds{{
    {SpaceKind::personal, "personal"},
    {SpaceKind::sharedNumber, "shared_number"},
    {SpaceKind::group, "group"},
}};
constexpr WireNames<SpaceState, 3> spaceStates{{
    {SpaceState::active, "active"},
    {SpaceState::awaitingHandover, "awaiting_handover"},
    {SpaceState::closed, "closed"},
}};
constexpr WireNames<NodeKind, 2> nodeKinds{{
    {NodeKind::folder, "folder"},
    {NodeKind::file, "file"},
}};

Breadcrumb readBreadcrumb(const QJsonObject &json)
{
    return Breadcrumb{requiredString(json, "id"), requiredString(json, "name")};
}

// A "parentId" must be a string or null even though the node does not keep it.
void checkParent(const QJsonObject &json)
{
    // A missing key reads as undefined and passes just as null does; a number or an object fails
    // the node.
    const QJsonValue parent = json.value(QStringLiteral("parentId"));
    if (!parent.isUndefined() && !parent.isNull() && !parent.isString())
        throw FormatException(QStringLiteral("Expected a string or null at \"parentId\"."));
}

} // namespace

QString toWire(SpaceKind kind)
{
    return wireNameOf(spaceKinds, kind);
}

QString toWire(SpaceState state)
{
    return wireNameOf(spaceStates, state);
}

QString toWire(NodeKind kind)
{
    return wireNameOf(nodeKinds, kind);
}

SpaceKind spaceKindFromWire(const QString &text)
{
    // A text without a row gives personal instead of an error, so a kind this table does not know
    // cannot fail the whole space.
    return valueNamed(spaceKinds, text).value_or(SpaceKind::personal);
}

SpaceState spaceStateFromWire(const QString &text)
{
    return valueNamed(spaceStates, text).value_or(SpaceState::active);
}

NodeKind nodeKindFromWire(const QString &text)
{
    return valueNamed(nodeKinds, text).value_or(NodeKind::file);
}

FileSpace FileSpace::fromJson(const QJsonObject &json)
{
    FileSpace space;
    space.id = requiredString(json, "id");
    // The empty fallback has no row in the table, so an absent kind takes the same way as an
    // unknown one.
    space.kind = spaceKindFromWire(stringOr(json, "kind", QString()));
    space.title = requiredString(json, "title");
    space.numberLabel = optionalString(json, "numberLabel");
    space.usedBytes = requiredInt(json, "usedBytes");
    space.quotaBytes = requiredInt(json, "quotaBytes");
    space.state = spaceStateFromWire(stringOr(json, "state", QString()));
    return space;
}

FileNode FileNode::fromJson(const QJsonObject &json)
{
    FileNode node;
    node.id = requiredString(json, "id");
    node.spaceId = requiredString(json, "spaceId");
    node.kind = nodeKindFromWire(stringOr(json, "kind", QString()));
    node.name = requiredString(json, "name");
    node.sizeBytes = optionalInt(json, "sizeBytes");
    node.mime = optionalString(json, "mime");
    // A node without a version counts as 0, and rename and move then send that 0 as the expected
    // version.
    node.version = intOr(json, "version", 0);
    node.hasThumbnail = boolOr(json, "hasThumbnail", false);
    node.createdByName = stringOr(json, "createdByName", QString());
    node.updatedAt = requiredTime(json, "updatedAt").toDateTime();
    checkParent(json);
    // Called for its check alone: the value is dropped, but a malformed time still fails the node.
    strictOptionalTime(json, "trashedAt");
    return node;
}

NodePage NodePage::fromJson(const QJsonValue &json)
{
    const QJsonObject object = objectOf(json);
    NodePage page;
    page.items = listOf(requiredArray(object, "items"), &FileNode::fromJson);
    page.breadcrumbs = optionalListOf(object, "breadcrumbs", &readBreadcrumb);
    page.nextCursor = optionalString(object, "nextCursor");
    return page;
}

UploadTicket UploadTicket::fromJson(const QJsonValue &json)
{
    const QJsonObject object = objectOf(json);
    // The values follow the member order of UploadTicket. Both counts are qint64, so swapping them
    // would still compile.
    return UploadTicket{requiredString(object, "uploadId"), requiredInt(object, "chunkBytes"),
                        requiredInt(object, "chunkCount")};
}

QList<FileSpace> readSpaces(const QJsonValue &json)
{
    const QJsonArray items =
        json.isArray() ? json.toArray() : requiredArray(objectOf(json), "items");
    return listOf(items, &FileSpace::fromJson);
}

FileNode readNode(const QJsonValue &json)
{
    return FileNode::fromJson(objectOf(json));
}

std::set<qint64> readReceivedChunks(const QJsonValue &json)
{
    // The set sorts the indexes and drops repeats: [2, 0, 2] reads as 0 and 2.
    std::set<qint64> chunks;
    for (const QJsonValue &index : requiredArray(objectOf(json), "receivedChunks"))
        chunks.insert(integerOf(index, "receivedChunks"));
    return chunks;
}

} // namespace halvestra
