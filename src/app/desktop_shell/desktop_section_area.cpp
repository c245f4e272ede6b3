#include "app/desktop_shell/desktop_section_area.h"

#include "app/desktop_shell/desktop_dock_slot.h"
#include "app/shell/phone_status_banner.h"
#include "design/pbx_theme.h"

#include <QPainter>
#include <QVBoxLayout>

namespace halvestra {

DesktopSectionArea::DesktopSectionArea(ProviderContainer &container,
                                       const std::function<QWidget *(QWidget *)> &makeScreen,
                                       QWidget *parent)
    : QWidget(parent)
    , m_screen(makeScreen(this))
    , m_dockSlot(new DesktopDockSlot(container, new PhoneStatusBanner(container, this), this))
{
    setObjectName(QStringLiteral("section-area"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_screen, 1);
    column->addWidget(m_dockSlot);
}

void DesktopSectionArea::paintEvent(QPaintEvent *)
{
    const PbxColors &c = pbxColorsOf(this);
    QPainter painter(this);
    painter.fillRect(rect(), c.surface);
    if (m_dockSlot->isVisible())
        painter.fillRect(QRect(0, m_dockSlot->y() - 1, width(), 1), c.border);
}

} // namespace halvestra
