/*
 * Draws a waveform as rounded bars, coloured by how far playback has come. New input goes through
 * setWave() into take(), which adds the theme colours and asks for a repaint only if something
 * differs from the painter kept in the widget. The paint event refreshes the colours in that same
 * painter, so the next comparison runs against what was last drawn.
 */
#include "app/screens/voicemail/voicemail_waveform_view.h"

#include "design/pbx_theme.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace halvestra {

void VoicemailWaveformPainter::paint(QPainter &painter, const QSizeF &size) const
{
    // Without bars a flat row of 48 stands in, which also keeps n above zero for the divisions
    // below.
    const QList<double> heights = bars.isEmpty() ? QList<double>(emptyBars, emptyHeight) : bars;
    const qsizetype n = heights.size();
    const qreal slot = size.width() / qreal(n);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (qsizetype i = 0; i < n; ++i) {
        // The floor keeps a silent bar visible: in a height of 48, 0.08 still gives 3.84.
        const qreal height = std::clamp(heights.at(i), 0.08, 1.0) * size.height();
        const QRectF bar(qreal(i) * slot + 0.2 * slot, (size.height() - height) / 2, 0.6 * slot,
                         height);
        // With 48 bars and progress 0.5, bar 23 (23.5 / 48 = 0.49) counts as played and bar 24
        // (0.51) does not.
        const bool done = (qreal(i) + 0.5) / qreal(n) <= progress;
        painter.setBrush(done ? played : unplayed);
        painter.drawRoundedRect(bar, 0.3 * slot, 0.3 * slot);
    }
    painter.restore();
}

bool VoicemailWaveformPainter::shouldRepaint(const VoicemailWaveformPainter &before) const
{
    return bars != before.bars || progress != before.progress || played != before.played ||
           unplayed != before.unplayed;
}

VoicemailWaveformView::VoicemailWaveformView(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(48);
    setAccessibleName(QString());
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void VoicemailWaveformView::setWave(const QList<double> &bars, double progress)
{
    VoicemailWaveformPainter next = m_painter;
    next.bars = bars;
    next.progress = progress;
    take(std::move(next));
}

void VoicemailWaveformView::take(VoicemailWaveformPainter next)
{
    const PbxColors &colors = pbxColorsOf(this);
    // Set before the comparison, so a changed theme counts as a changed input.
    next.played = colors.primary;
    next.unplayed = colors.outline;
    if (!next.shouldRepaint(m_painter))
        return;
    m_painter = std::move(next);
    ++m_redraws;
    update();
}

void VoicemailWaveformView::paintEvent(QPaintEvent *)
{
    // A theme change repaints the whole tree: the colours are taken afresh here.
    const PbxColors &colors = pbxColorsOf(this);
    m_painter.played = colors.primary;
    m_painter.unplayed = colors.outline;
    QPainter painter(this);
    m_painter.paint(painter, size());
}

} // namespace halvestra
