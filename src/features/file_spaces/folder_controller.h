#pragma once

#include "features/files/file_records.h"
#include "runtime/providers/controller.h"
#include "runtime/providers/provider_container.h"

#include <QCoroTask>
#include <QList>

#include <exception>
#include <optional>

namespace halvestra {

// Which listing a folder view shows: a folder (none for the space's root) or the space's trash.
struct FolderKey
{
    std::optional<QString> parentId;
    QString spaceId;
    bool trashed = false;
    bool operator==(const FolderKey &) const = default;
};

struct FolderState
{
    // None until the first page arrives.
    std::optional<QList<FileNode>> items;
    // Those of the first page.
    QList<Breadcrumb> breadcrumbs;
    std::optional<QString> nextCursor;
    // The first page's last failure, kept beside the items shown.
    std::exception_ptr error;
    bool loadingMore = false;
    bool operator==(const FolderState &) const = default;
};

// One folder's (or trash's) listing while a view watches it: the first page at once and at
// every files revision, later pages on demand. Edits let every error reach the caller; without
// a files client each fails at once ("API_UNAVAILABLE").
class FolderController final : public StateController<FolderState>
{
    Q_OBJECT
public:
    FolderController(ProviderContainer &container, FolderKey key);

    const FolderKey &key() const { return m_key; }

    QCoro::Task<void> load();
    // The next page, appended; nothing without a cursor or while a page is on its way.
    QCoro::Task<void> loadMore();
    QCoro::Task<void> createFolder(QString name);
    QCoro::Task<void> rename(FileNode node, QString name);
    // No target folder means the target space's root.
    QCoro::Task<void> move(FileNode node, std::optional<QString> parentId, QString spaceId);
    // Hides the node's row at once and puts it back when the PBX refuses.
    QCoro::Task<void> trash(FileNode node);
    QCoro::Task<void> restore(FileNode node);

private:
    void bumpRevision();

    ProviderContainer &m_container;
    FolderKey m_key;
};

extern const ControllerFamily<FolderController, FolderKey> folderControllerProvider;

} // namespace halvestra
