/*
 * Wraps a widget in a resizable scroll area, which takes ownership of it.
 */
#include "design/pbx_scroll_column.h"

#include <QScrollArea>

namespace halvestra {

QScrollArea *pbxScrollColumn(QWidget *content, QWidget *parent)
{
    auto *area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(content);
    area->viewport()->setAutoFillBackground(false);
    // QScrollArea::setWidget() turns the content's background fill on, so this must come after it.
    content->setAutoFillBackground(false);
    return area;
}

} // namespace halvestra
