#include "app/desktop/desktop_frame.h"

#include <QVBoxLayout>

namespace halvestra {

DesktopFrame::DesktopFrame(QWidget *child, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
{
    setObjectName(QStringLiteral("desktop-frame"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(child);
}

} // namespace halvestra
