/*
 * Stacks the title and the optional subtitle in one column without margins or gaps, and leaves
 * placing it to the parent.
 */
#include "app/screens/chat/chat_header_title.h"

#include <QVBoxLayout>

namespace halvestra {

ChatHeaderTitle::ChatHeaderTitle(QWidget *title, QWidget *subtitle, QWidget *parent)
    : QWidget(parent)
{
    // The maximum policy stops the layout from stretching the widget above its size hint.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(title, 0, Qt::AlignLeft);
    // A null subtitle adds no row.
    if (subtitle)
        column->addWidget(subtitle, 0, Qt::AlignLeft);
}

} // namespace halvestra
