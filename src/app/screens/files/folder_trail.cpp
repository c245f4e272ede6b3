/*
 * Builds the row of places above a folder: a plain function turns the path into steps, and the
 * widget turns each step into a button that hands its step back to the callback.
 */
#include "app/screens/files/folder_trail.h"

#include "design/pbx_button.h"
#include "design/pbx_icon.h"
#include "design/pbx_theme.h"

#include <QHBoxLayout>
#include <QScrollBar>

namespace halvestra {

QList<TrailStep> trailSteps(const QString &spaceTitle, const QList<Breadcrumb> &breadcrumbs)
{
    const int count = int(breadcrumbs.size());
    // With the path A, B, C this gives the space at 3 pages back, A at 2 and B at 1, and leaves C
    // out. An empty path gives just the space at 0.
    QList<TrailStep> steps{{std::nullopt, spaceTitle, count}};
    for (int i = 0; i + 1 < count; ++i)
        steps.append({breadcrumbs.at(i).id, breadcrumbs.at(i).name, count - 1 - i});
    return steps;
}

FolderTrail::FolderTrail(const QList<TrailStep> &steps,
                         std::function<void(const TrailStep &)> onStep, QWidget *parent)
    : QScrollArea(parent)
{
    setObjectName(QStringLiteral("folder-trail"));
    setFrameShape(QFrame::NoFrame);
    setFixedHeight(44);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    auto *row = new QWidget(this);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(8, 0, 8, 0);
    line->setSpacing(0);
    for (qsizetype i = 0; i < steps.size(); ++i) {
        if (i > 0)
            line->addWidget(new PbxIcon(
                lucide::chevronRight, 14, [](const PbxTheme &t) { return t.colors.textMuted; },
                row));
        const TrailStep step = steps.at(i);
        auto *button = new PbxButton(PbxButtonKind::text, step.label, row);
        button->setMinimumSize(44, 44);
        // The step is captured by value, as the loop's copy is gone by the time of a click.
        connect(button, &QAbstractButton::clicked, this, [onStep, step] { onStep(step); });
        line->addWidget(button);
    }
    line->addStretch(1);
    setWidget(row);
}

void FolderTrail::resizeEvent(QResizeEvent *event)
{
    // The base class goes first, because it updates the scroll range read next.
    QScrollArea::resizeEvent(event);
    // Anchored at the end: a long path shows the places nearest the folder.
    horizontalScrollBar()->setValue(horizontalScrollBar()->maximum());
}

} // namespace halvestra
