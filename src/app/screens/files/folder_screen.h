#pragma once

#include "features/file_spaces/folder_controller.h"
#include "features/files/transfer.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace halvestra {

class FolderListing;
class FolderTrail;
class Notice;
class PbxText;
class ProviderContainer;
struct TrailStep;

// One folder of a space, or its top level, where the user manages files: its nodes page by page,
// uploads, new folders, and per node open, send in a conversation, rename, move and trash with
// Undo. A space waiting for a handover or closed is only browsed. `depth` counts the folder
// pages the user opened by tapping from the top level; 0 when the screen came from a location
// change. It keeps no state: every operation reads the folder's controller afresh.
class FolderScreen : public QWidget
{
    Q_OBJECT
public:
    FolderScreen(ProviderContainer &container, QString spaceId, std::optional<QString> folderId,
                 int depth, QWidget *parent = nullptr);

    enum class AddAction { file, photo, folder };
    enum class NodeAction { open, send, rename, move, trash };

    FolderKey key() const { return {m_folderId, m_spaceId, false}; }
    // The title shown: the folder's name once its trail is known, else the space's title.
    QString title() const;
    // True unless the space is known and waits for a handover or is closed.
    bool writable() const;
    FolderTrail *trail() const { return m_trail; }
    FolderListing *listing() const { return m_listing; }
    Notice *notice() const { return m_notice; }

    // The operations, each safe to run after the screen has gone: what it still has to show
    // is then skipped.
    static QCoro::Task<void> add(QPointer<FolderScreen> self);
    static QCoro::Task<void> upload(QPointer<FolderScreen> self, QList<PickedFile> files);
    static QCoro::Task<void> newFolder(QPointer<FolderScreen> self);
    static QCoro::Task<void> nodeMenu(QPointer<FolderScreen> self, FileNode node);
    static void open(QPointer<FolderScreen> self, const FileNode &node);
    static QCoro::Task<void> sendInChat(QPointer<FolderScreen> self, FileNode node);
    static QCoro::Task<void> rename(QPointer<FolderScreen> self, FileNode node);
    static QCoro::Task<void> move(QPointer<FolderScreen> self, FileNode node);
    static QCoro::Task<void> trash(QPointer<FolderScreen> self, FileNode node);
    void openStep(const TrailStep &step);

private:
    void render();
    QWidget *header();
    FolderController *controller() const;
    std::optional<FileSpace> space() const;

    ProviderContainer &m_container;
    QString m_spaceId;
    std::optional<QString> m_folderId;
    int m_depth;
    QWidget *m_top = nullptr;
    QWidget *m_headerSlot;
    FolderTrail *m_trail = nullptr;
    Notice *m_notice;
    FolderListing *m_listing;
};

} // namespace halvestra
