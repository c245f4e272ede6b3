/*
 * Turns a file's short description into JSON and back, and derives it from a full FileNode.
 * Reading insists on id, name and size, while type and thumbnail flag may be absent; writing puts
 * out all five keys.
 */
#include "features/files/node_ref.h"

#include "runtime/json/ordered_json.h"
#include "runtime/json/record_json.h"

namespace halvestra {

using namespace recordjson;

NodeRef NodeRef::fromJson(const QJsonObject &json)
{
    NodeRef node;
    node.id = requiredString(json, "id");
    node.name = requiredString(json, "name");
    node.sizeBytes = requiredInt(json, "sizeBytes");
    // The fallback is the member's own initial value, so the default type is spelled only in the
    // struct.
    node.mime = stringOr(json, "mime", node.mime);
    node.hasThumbnail = boolOr(json, "hasThumbnail", false);
    return node;
}

OrderedJsonObject NodeRef::toJson() const
{
    OrderedJsonObject json;
    json.insert(QStringLiteral("id"), id);
    json.insert(QStringLiteral("name"), name);
    json.insert(QStringLiteral("sizeBytes"), sizeBytes);
    json.insert(QStringLiteral("mime"), mime);
    json.insert(QStringLiteral("hasThumbnail"), hasThumbnail);
    return json;
}

NodeRef nodeRefOf(const FileNode &node)
{
    NodeRef ref;
    ref.id = node.id;
    ref.name = node.name;
    ref.sizeBytes = node.sizeBytes.value_or(0);
    ref.mime = node.mime.value_or(ref.mime);
    ref.hasThumbnail = node.hasThumbnail;
    return ref;
}

bool NodeRef::isImage() const
{
    return mime.startsWith(u"image/");
}

} // namespace halvestra
