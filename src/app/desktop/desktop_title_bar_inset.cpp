#include "app/desktop/desktop_title_bar_inset.h"

#include "design/desktop_chrome.h"
#include "design/desktop_drag_area.h"
#include "design/pbx_theme.h"

#include <QPainter>
#include <QVBoxLayout>

namespace halvestra {

DesktopTitleBarInset::DesktopTitleBarInset(QWidget *child, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The theme is read from the parent: this widget has no theme of its own yet.
    if (isMacDesktop(parent ? parent : this)) {
        m_strip = new DesktopDragArea(nullptr, this);
        m_strip->setFixedHeight(stripHeight);
        layout->addWidget(m_strip);
    }
    layout->addWidget(child, 1);
}

void DesktopTitleBarInset::paintEvent(QPaintEvent *)
{
    if (!m_strip)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), pbxColorsOf(this).background);
}

} // namespace halvestra
