/*
 * Takes items out from the front until takeAt() returns null, going into nested layouts first.
 */
#include "app/screens/chat/cleared_layout.h"

#include <QLayout>
#include <QWidget>

namespace halvestra {

void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        } else if (QLayout *inner = item->layout()) {
            clearLayout(inner);
        }
        // Deleting a widget's item leaves the widget alone; for a nested layout the item is the
        // layout itself.
        delete item;
    }
}

} // namespace halvestra
