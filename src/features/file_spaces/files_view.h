#pragma once

#include "features/chat/collaboration_link.h"
#include "features/files/file_records.h"
#include "runtime/providers/provider_container.h"

#include <QList>

#include <optional>

namespace halvestra {

// What the Files area shows, in the order its rules are tried.
enum class FilesViewKind {
    notice,
    noActor,
    linkUnavailable,
    linkPending,
    loading,
    failed,
    empty,
    ready
};

struct FilesView
{
    FilesViewKind kind = FilesViewKind::loading;
    // Only when ready, sorted.
    QList<FileSpace> spaces;
    // Only with linkUnavailable.
    std::optional<LinkUnavailable> link;
    // Only meaningful when failed: no answer came.
    bool offline = false;
    bool operator==(const FilesView &) const = default;

    // The space opened by default: the first personal one, else the first one.
    std::optional<FileSpace> first() const;
};

extern const Provider<FilesView> filesViewProvider;

} // namespace halvestra
