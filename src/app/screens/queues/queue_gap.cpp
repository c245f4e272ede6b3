/*
 * Wraps a widget in a parentless container that then owns it; the caller must place the container.
 */
#include "app/screens/queues/queue_gap.h"

#include <QVBoxLayout>
#include <QWidget>

namespace halvestra {

QWidget *queueGap(QWidget *child)
{
    auto *gap = new QWidget;
    auto *layout = new QVBoxLayout(gap);
    layout->setContentsMargins(16, 12, 16, 0);
    layout->addWidget(child);
    return gap;
}

} // namespace halvestra
