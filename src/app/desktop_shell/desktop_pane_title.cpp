/*
 * Builds the title row inside a drag area that fills the widget. The title takes the spare width
 * on a single line, which keeps the actions at the right edge. The row takes over the action
 * widgets it is given.
 */
#include "app/desktop_shell/desktop_pane_title.h"

#include "design/desktop_drag_area.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace halvestra {

DesktopPaneTitle::DesktopPaneTitle(const QString &title, const QList<QWidget *> &actions,
                                   QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(rowHeight);
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    // The top margin centres the contents a little lower: 8 to 56 px has its middle at 32, not 28.
    row->setContentsMargins(20, 8, 12, 0);
    row->setSpacing(4);
    auto *text = new PbxText(title, content);
    text->setObjectName(QStringLiteral("pane-title"));
    text->setMaxLines(1);
    text->setHeading(true);
    text->setStyleFn([](const PbxTheme &t) {
        return t.text.titleLarge.resized(20, 28).withColor(t.colors.text);
    });
    row->addWidget(text, 1, Qt::AlignVCenter);
    for (QWidget *action : actions)
        row->addWidget(action, 0, Qt::AlignVCenter);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new DesktopDragArea(content, this));
}

} // namespace halvestra
