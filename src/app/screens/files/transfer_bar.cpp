/*
 * Paints a thin progress bar by hand: a full-width track, then the done share over it. Both ways
 * in clamp the value to 0..1, so painting can multiply it by the width unchecked. The running
 * flag, and with it the colour, is fixed at construction.
 */
#include "app/screens/files/transfer_bar.h"

#include "design/pbx_theme.h"

#include <QPainter>

#include <algorithm>

namespace halvestra {

TransferBar::TransferBar(double value, bool running, QWidget *parent)
    : QWidget(parent)
    , m_value(std::clamp(value, 0.0, 1.0))
    , m_running(running)
{
    setFixedHeight(4);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TransferBar::setValue(double value)
{
    m_value = std::clamp(value, 0.0, 1.0);
    update();
}

void TransferBar::paintEvent(QPaintEvent *)
{
    const PbxColors &colors = pbxColorsOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors.muted);
    painter.drawRoundedRect(rect(), 2, 2);
    if (m_value <= 0)
        return;
    painter.setBrush(m_running ? colors.primary : colors.textMuted);
    // At a width of 120, a value of 0.25 fills 30.
    painter.drawRoundedRect(QRectF(0, 0, width() * m_value, height()), 2, 2);
}

} // namespace halvestra
