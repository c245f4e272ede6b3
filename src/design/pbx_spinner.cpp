/*
 * Animates a ring of eight spokes by moving the brightest position round once a second. The
 * animation supplies a whole-number step, each change requests a repaint, and painting derives
 * every spoke's fade from that step. It runs between the show and hide events, so a hidden spinner
 * causes no ticks.
 */
#include "design/pbx_spinner.h"

#include "design/pbx_accessibility.h"
#include "design/pbx_icon.h"
#include "design/pbx_resources.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace halvestra {

PbxSpinner::PbxSpinner(QWidget *parent)
    : QWidget(parent)
    , m_turn(new QVariantAnimation(this))
{
    setFixedSize(24, 24);
    m_turn->setStartValue(0);
    // Whole-number ends make the value advance in steps of about 125 ms. The end value 8 wraps to
    // spoke 0 in painting, so the loop closes smoothly.
    m_turn->setEndValue(8);
    m_turn->setDuration(1000);
    m_turn->setLoopCount(-1);
    connect(m_turn, &QVariantAnimation::valueChanged, this, [this] { update(); });
    setPbxAccessibleRole(this, PbxAccessibleRole::hidden);
}

void PbxSpinner::setColor(std::optional<QColor> color)
{
    m_color = color;
    update();
}

QColor PbxSpinner::color() const
{
    return m_color.value_or(pbxColorsOf(this).textMuted);
}

void PbxSpinner::showEvent(QShowEvent *)
{
    m_turn->start();
}

void PbxSpinner::hideEvent(QHideEvent *)
{
    m_turn->stop();
}

void PbxSpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(12, 12);
    const int head = m_turn->currentValue().toInt() % 8;
    const QColor base = color();
    for (int i = 0; i < 8; ++i) {
        // The leading spoke is solid, the ones behind it fade.
        const int age = (head - i + 8) % 8;
        QColor c = base;
        // With the head at 2, spoke 2 is at full strength, spoke 1 at 0.9 and spoke 3, the oldest,
        // at 0.3.
        c.setAlphaF(base.alphaF() * (1.0 - age * 0.1));
        painter.save();
        painter.rotate(i * 45);
        painter.setPen(QPen(c, 2.4, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(0, -6), QPointF(0, -11));
        painter.restore();
    }
}

} // namespace halvestra
