/*
 * Paints placeholder bars in one pass from the widget's current size and theme, keeping no state
 * between paints.
 */
#include "app/screens/chat/thread_skeleton.h"

#include "design/pbx_accessibility.h"
#include "design/pbx_theme.h"

#include <QPainter>

#include <array>

namespace halvestra {

namespace {

constexpr int barHeight = 40;
constexpr int barGap = 12;
constexpr int margin = 16;
// Shares of the width, from the bottom up.
constexpr std::array<qreal, 6> widths{0.55, 0.4, 0.7, 0.35, 0.5, 0.6};

} // namespace

ThreadSkeleton::ThreadSkeleton(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("thread-skeleton"));
    setPbxAccessibleRole(this, PbxAccessibleRole::hidden);
}

void ThreadSkeleton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(pbxColorsOf(this).muted);
    const qreal inner = width() - 2 * margin;
    qreal bottom = height() - margin;
    // The loop climbs 52 px a bar (40 plus a gap of 12) and stops before a bar whose top would
    // touch or pass the widget's top edge. At a height of 200, bottom runs 184, 132, 80, so three
    // bars are drawn; all six need more than 316 px.
    for (std::size_t i = 0; i < widths.size() && bottom - barHeight > 0; ++i) {
        const qreal w = inner * widths[i];
        const bool right = i % 2 == 0;
        const qreal left = right ? width() - margin - w : margin;
        painter.drawRoundedRect(QRectF(left, bottom - barHeight, w, barHeight), 16, 16);
        bottom -= barHeight + barGap;
    }
}

} // namespace halvestra
