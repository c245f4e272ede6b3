/*
 * Draws a thin progress bar: setValue stores the raw value and the warning flag, and paintEvent
 * asks shownValue and barColor what to show.
 */
#include "design/pbx_meter.h"

#include "design/pbx_accessibility.h"
#include "design/pbx_box.h"
#include "design/pbx_icon.h"
#include "design/pbx_list_row.h"
#include "design/pbx_row_divider.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace halvestra {

PbxMeter::PbxMeter(double value, bool warn, QWidget *parent)
    : QWidget(parent)
    , m_value(value)
    , m_warn(warn)
{
    setFixedHeight(4);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PbxMeter::setValue(double value, bool warn)
{
    m_value = value;
    m_warn = warn;
    update();
}

double PbxMeter::shownValue() const
{
    // Clamped on reading, so m_value keeps what the caller gave: 1.4 fills the bar, and 0.25 at
    // width 120 fills 30.
    return std::clamp(m_value, 0.0, 1.0);
}

QColor PbxMeter::barColor() const
{
    const PbxColors &c = pbxColorsOf(this);
    return m_warn ? c.danger : c.primary;
}

void PbxMeter::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    // The clip must be set before both fills; it rounds the outer ends of the track and the bar
    // alike.
    clip.addRoundedRect(QRectF(rect()), 2, 2);
    painter.setClipPath(clip);
    painter.fillRect(rect(), pbxColorsOf(this).muted);
    painter.fillRect(QRectF(0, 0, width() * shownValue(), height()), barColor());
}

} // namespace halvestra
