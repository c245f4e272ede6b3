#pragma once

#include "features/file_spaces/files_view.h"

#include <QWidget>

namespace halvestra {

class ProviderContainer;

// The Files tab's body: the user's spaces under "Yours" and "Shared", each with its usage, and
// the trash of the first personal space; in their place the first-use notice, a missing person,
// a refused link, the loading rows, a failure or the empty state. Pulling the list (or the empty
// state) past its top loads the spaces again.
class FilesRootScreen : public QWidget
{
    Q_OBJECT
public:
    explicit FilesRootScreen(ProviderContainer &container, QWidget *parent = nullptr);

    // What is shown now.
    FilesViewKind kind() const { return m_shown.kind; }

private:
    void render(const FilesView &view);
    QWidget *body(const FilesView &view);
    QWidget *spacesList(const QList<FileSpace> &spaces);
    void reload();

    ProviderContainer &m_container;
    FilesView m_shown;
    QWidget *m_body = nullptr;
};

} // namespace halvestra
