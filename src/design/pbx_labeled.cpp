/*
 * Stacks a small caption over any widget, with a gap of 6 between them and no outer margins, so it
 * lines up with its neighbours.
 */
#include "design/pbx_labeled.h"

#include "design/pbx_accessibility.h"
#include "design/pbx_choice_records.h"
#include "design/pbx_icon.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace halvestra {

PbxLabeled::PbxLabeled(const QString &label, QWidget *child, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *caption = new PbxText(label);
    caption->setStyleFn([](const PbxTheme &t) { return t.text.labelLarge; });
    column->addWidget(caption, 0, Qt::AlignLeft);
    column->addSpacing(6);
    // The layout reparents the child, which then lives and dies with this widget.
    column->addWidget(child);
}

} // namespace halvestra
