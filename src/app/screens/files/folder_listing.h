#pragma once

#include "features/file_spaces/folder_controller.h"

#include <QWidget>

#include <exception>
#include <functional>

namespace halvestra {

class AppLocalizations;
class PbxLazyList;
class ProviderContainer;

// Why a folder's first page did not come: no connection (no answer at all) or not readable.
QString folderLoadFailure(const AppLocalizations &l10n, const std::exception_ptr &error);

// The body of a folder or of the trash, following its listing: loading rows until the first
// page, a failure with a retry when none came, the empty state, or the rows with a spinner row
// while the next page loads. The rows and the empty state can be pulled to reload, and
// scrolling within 240 px of the end asks for the next page. The parent must already sit below
// a localisation scope.
class FolderListing : public QWidget
{
    Q_OBJECT
public:
    using BuildRow = std::function<QWidget *(const FileNode &node, QWidget *parent)>;
    using BuildEmpty = std::function<QWidget *(QWidget *parent)>;

    static constexpr int pagingDistance = 240;

    FolderListing(ProviderContainer &container, FolderKey key, BuildRow row, BuildEmpty empty,
                  QWidget *parent);

    // The list while rows are shown, else null.
    PbxLazyList *list() const { return m_list; }

private:
    void render(const FolderState &state);
    void reload();
    void nearEnd();

    ProviderContainer &m_container;
    FolderKey m_key;
    BuildRow m_row;
    BuildEmpty m_empty;
    PbxLazyList *m_list = nullptr;
    QWidget *m_body = nullptr;
};

} // namespace halvestra
