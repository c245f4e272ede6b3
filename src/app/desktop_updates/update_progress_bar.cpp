/*
 * Draws download progress as a ring or a rounded bar. A repeating timer advances a phase counter,
 * and painting turns that phase into the position of a moving segment while no fraction is known.
 * Setting a fraction stops the timer and clearing it starts the timer again, so repaints by timer
 * happen only in the indeterminate state.
 */
#include "app/desktop_updates/update_progress_bar.h"

#include "design/pbx_theme.h"

#include <QAccessible>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace halvestra {

UpdateProgressBar::UpdateProgressBar(Shape shape, int size, QWidget *parent)
    : QWidget(parent)
    , m_shape(shape)
    , m_size(size)
    , m_spin(new QTimer(this))
{
    if (shape == Shape::bar)
        setFixedHeight(size);
    else
        setFixedSize(size, size);
    m_spin->setInterval(40);
    // Fifty steps of 40 ms make one full sweep last about two seconds.
    connect(m_spin, &QTimer::timeout, this, [this] {
        m_phase = (m_phase + 1) % 50;
        update();
    });
    m_spin->start();
}

void UpdateProgressBar::setProgress(std::optional<double> progress)
{
    m_progress = progress;
    if (progress)
        m_spin->stop();
    else if (!m_spin->isActive())
        m_spin->start();
    update();
}

QSize UpdateProgressBar::sizeHint() const
{
    return m_shape == Shape::bar ? QSize(200, m_size) : QSize(m_size, m_size);
}

void UpdateProgressBar::paintEvent(QPaintEvent *)
{
    const PbxColors &c = pbxColorsOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double moving = m_phase / 50.0;
    if (m_shape == Shape::ring) {
        const QRectF ring = QRectF(rect()).adjusted(2, 2, -2, -2);
        painter.setPen(QPen(c.onBrandMuted, 2.5));
        painter.drawEllipse(ring);
        painter.setPen(QPen(c.brandAccent, 2.5, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree, with negative spans running clockwise
        // from 90 * 16 at the top. A progress of 0.25 gives -1440, a quarter turn.
        const int span = m_progress ? int(-*m_progress * 360 * 16) : -90 * 16;
        const int start = m_progress ? 90 * 16 : int(90 * 16 - moving * 360 * 16);
        painter.drawArc(ring, start, span);
        return;
    }
    const qreal radius = height() / 2.0;
    QPainterPath track;
    track.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(track, c.muted);
    painter.setClipPath(track);
    QRectF filled = QRectF(rect());
    if (m_progress) {
        filled.setWidth(width() * *m_progress);
    } else {
        filled.setWidth(width() * 0.3);
        // The segment starts fully outside the left edge and leaves fully at the right. At width
        // 200 it is 60 wide, and phase 25 puts its left edge at -60 + 0.5 * 260 = 70.
        filled.moveLeft(-filled.width() + moving * (width() + filled.width()));
    }
    QPainterPath bar;
    bar.addRoundedRect(filled, radius, radius);
    painter.fillPath(bar, c.primary);
}

} // namespace halvestra
