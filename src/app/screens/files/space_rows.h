#pragma once

#include "features/files/file_records.h"

#include <QAbstractButton>

namespace halvestra {

class PbxText;
class ProviderContainer;

// "My files" for the personal space, else the space's title.
QString spaceTitle(const class AppLocalizations &l10n, const FileSpace &space);

// A space of the Files tab: its tile, title and number, its usage (the meter for a personal
// space, the used bytes for the others) and a chevron; a press opens its top level. The parent
// must already sit below a localisation scope.
class SpaceRow : public QAbstractButton
{
    Q_OBJECT
public:
    SpaceRow(ProviderContainer &container, const FileSpace &space, QWidget *parent);

    const FileSpace &space() const { return m_space; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    FileSpace m_space;
};

// The trash of a space, with the count of the items its listing has loaded once there is at
// least one; a press opens it. While shown it keeps the trash listing alive, so it loads and
// reloads with every files revision. The parent must already sit below a localisation scope.
class TrashRow : public QAbstractButton
{
    Q_OBJECT
public:
    TrashRow(ProviderContainer &container, const FileSpace &space, QWidget *parent);

    // The count shown, empty when none is.
    QString countText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void showCount(const std::optional<QList<FileNode>> &items);

    PbxText *m_count;
};

} // namespace halvestra
