/*
 * Draws a list of levels as a centred row of rounded bars and splits their colour at a progress
 * point. The setters store their value and call update(), so the work happens in paintEvent().
 * There bars() turns the current width into a slot count and picks the values to show, and
 * isPlayed() chooses each bar's colour.
 */
#include "app/screens/chat/voice_waveform.h"

#include "design/pbx_accessibility.h"

#include <QPainter>

#include <algorithm>

namespace halvestra {

namespace {

constexpr int kBarWidth = 3;
constexpr int kGap = 2;
constexpr int kMaxSlots = 200;
constexpr qreal kRadius = 2;

} // namespace

VoiceWaveform::VoiceWaveform(QWidget *parent)
    : QWidget(parent)
{
    setPbxAccessibleRole(this, PbxAccessibleRole::hidden);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void VoiceWaveform::setValues(const QList<int> &values)
{
    m_values = values;
    update();
}

void VoiceWaveform::setColors(const QColor &played, const QColor &rest)
{
    m_played = played;
    m_rest = rest;
    update();
}

void VoiceWaveform::setProgress(double progress)
{
    m_progress = progress;
    update();
}

void VoiceWaveform::setAlignEnd(bool alignEnd)
{
    m_alignEnd = alignEnd;
    update();
}

// The last bar has no gap after it, so one gap is added before dividing: 28 px gives 30 / 5 = 6
// bars, which take exactly 28 px.
int VoiceWaveform::slotsFor(int width)
{
    return std::clamp((width + kGap) / (kBarWidth + kGap), 1, kMaxSlots);
}

// Empty input still gives one zero bar. Picking 2 of 5 values takes indexes 0 and 5 / 2 = 2.
QList<int> VoiceWaveform::fit(const QList<int> &values, int count)
{
    if (values.isEmpty())
        return {0};
    if (count >= values.size())
        return values;
    QList<int> picked;
    picked.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        picked.append(values[i * values.size() / count]);
    return picked;
}

bool VoiceWaveform::isPlayed(int index, int count, double progress)
{
    return (index + 0.5) / count <= progress;
}

QSize VoiceWaveform::sizeHint() const
{
    return QSize(int(m_values.size()) * (kBarWidth + kGap), rowHeight);
}

QSize VoiceWaveform::minimumSizeHint() const
{
    return QSize(kBarWidth, rowHeight);
}

void VoiceWaveform::paintEvent(QPaintEvent *)
{
    const QList<int> shown = bars();
    const int n = int(shown.size());
    const int rowWidth = n * kBarWidth + (n - 1) * kGap;
    const qreal left = m_alignEnd ? width() - rowWidth : 0;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < n; ++i) {
        // Values outside 0..100 are clamped; 50 gives 12.5 + 3 = 15.5 px.
        const qreal barHeight = std::clamp(shown[i], 0, 100) * 25.0 / 100.0 + 3.0;
        const QRectF bar(left + i * (kBarWidth + kGap), (height() - barHeight) / 2.0, kBarWidth,
                         barHeight);
        painter.setBrush(isPlayed(i, n, m_progress) ? m_played : m_rest);
        painter.drawRoundedRect(bar, kRadius, kRadius);
    }
}

} // namespace halvestra
