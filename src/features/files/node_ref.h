#pragma once

#include "features/files/file_records.h"

#include <QString>

class QJsonObject;

namespace halvestra {

class OrderedJsonObject;

// A file as a message carries it, and what a download needs to know of a node.
struct NodeRef
{
    QString id;
    QString name;
    qint64 sizeBytes = 0;
    QString mime = QStringLiteral("application/octet-stream");
    bool hasThumbnail = false;

    static NodeRef fromJson(const QJsonObject &json);
    OrderedJsonObject toJson() const;
    bool isImage() const;
    bool operator==(const NodeRef &) const = default;
};

// The node as a message carries it: size 0 when unknown, "application/octet-stream" without a
// type.
NodeRef nodeRefOf(const FileNode &node);

} // namespace halvestra
