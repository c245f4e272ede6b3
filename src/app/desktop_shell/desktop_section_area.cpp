/*
 * Stacks the screen from the caller's factory over a dock slot with a phone dock, on the surface
 * colour. The screen has the only stretch factor, so it takes the spare height.
 */
#include "app/desktop_shell/desktop_section_area.h"

#include "app/desktop_shell/desktop_dock_slot.h"
#include "app/desktop_shell/desktop_phone_dock.h"
#include "design/pbx_theme.h"

#include <QPainter>
#include <QVBoxLayout>

namespace halvestra {

// The factory runs before the column layout exists and must return a widget, since its result goes
// straight into that layout.
DesktopSectionArea::DesktopSectionArea(ProviderContainer &container,
                                       const std::function<QWidget *(QWidget *)> &makeScreen,
                                       QWidget *parent)
    : QWidget(parent)
    , m_screen(makeScreen(this))
    , m_dockSlot(
          new DesktopDockSlot(container, new DesktopPhoneDock(container, false, false, this), this))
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
    QPainter(this).fillRect(rect(), pbxColorsOf(this).surface);
}

} // namespace halvestra
