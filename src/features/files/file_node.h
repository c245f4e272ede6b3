#pragma once

#include <QString>

#include <optional>

namespace halvestra {

// A file stored in a file space, as a chat attachment names it.
struct FileNode
{
    QString id{};
    QString name{};
    std::optional<qint64> sizeBytes{};
    std::optional<QString> mime{};
    bool operator==(const FileNode &) const = default;
};

} // namespace halvestra
