#pragma once

#include "features/files/file_records.h"

#include <QScrollArea>

#include <functional>
#include <optional>

namespace halvestra {

// One place of the trail above a folder: its folder (none for the space's top level), its name
// and how many pages back it lies from the folder shown.
struct TrailStep
{
    std::optional<QString> folderId;
    QString label;
    int steps = 0;
    bool operator==(const TrailStep &) const = default;
};

// The places above a folder, top level first: the space, then every folder of the path but the
// last (the folder shown, already the title).
QList<TrailStep> trailSteps(const QString &spaceTitle, const QList<Breadcrumb> &breadcrumbs);

// The trail as one row of text buttons between small chevrons, scrolled to its end so the
// nearest places stay in view. The parent must already sit below a localisation scope.
class FolderTrail : public QScrollArea
{
    Q_OBJECT
public:
    FolderTrail(const QList<TrailStep> &steps, std::function<void(const TrailStep &)> onStep,
                QWidget *parent);

protected:
    void resizeEvent(QResizeEvent *event) override;
};

} // namespace halvestra
