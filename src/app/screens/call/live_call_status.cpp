/*
 * Measures and paints a one-line call status whose optional dot and text are aligned as one unit.
 * The free functions work with any painter; LiveCallStatusText stores a status in setStatus and
 * uses them for its size hint and its painting.
 */
#include "app/screens/call/live_call_status.h"

#include "design/pbx_accessibility.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"

#include <QPainter>

#include <cmath>

namespace halvestra {

namespace {

constexpr qreal dotSize = 8;
constexpr qreal dotGap = 8;

} // namespace

qreal liveCallStatusWidth(const QString &text, const PbxTextStyle &style, bool live)
{
    return pbxTextWidth(text, style) + (live ? dotSize + dotGap : 0);
}

void paintLiveCallStatus(QPainter &painter, const QRectF &rect, const QString &text,
                         const PbxTextStyle &style, const PbxTheme &theme, bool live,
                         Qt::Alignment alignment)
{
    // Capping at the rectangle's width keeps a long status from starting left of it. A text of 84
    // with the dot totals 100; centred in 200, the dot starts at 50 and the text at 66.
    const qreal total = std::min(liveCallStatusWidth(text, style, live), rect.width());
    qreal x = rect.left();
    if (alignment & Qt::AlignHCenter)
        x += (rect.width() - total) / 2;
    else if (alignment & Qt::AlignRight)
        x += rect.width() - total;
    if (live) {
        // The painter belongs to the caller, so pen, brush and hint are put back after the dot.
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.colors.brandSuccess);
        painter.drawEllipse(QRectF(x, rect.center().y() - dotSize / 2, dotSize, dotSize));
        painter.restore();
        x += dotSize + dotGap;
    }
    paintPbxLine(painter, QRectF(x, rect.top(), rect.right() - x, rect.height()), text, style);
}

LiveCallStatusText::LiveCallStatusText(std::function<PbxTextStyle(const PbxTheme &)> style,
                                       Qt::Alignment alignment, QWidget *parent)
    : QWidget(parent)
    , m_style(std::move(style))
    , m_alignment(alignment)
{
    setPbxAccessibleRole(this, PbxAccessibleRole::liveRegion);
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
}

void LiveCallStatusText::setStatus(const QString &text, bool live)
{
    // An unchanged status causes no new layout or repaint.
    if (text == m_text && live == m_live)
        return;
    m_text = text;
    m_live = live;
    setAccessibleName(text);
    // The size hint depends on the text and the dot, so the layout must ask for it again.
    updateGeometry();
    update();
}

QSize LiveCallStatusText::sizeHint() const
{
    const PbxTextStyle style = m_style(pbxThemeOf(this));
    // Rounding up keeps a fractional text width from being cut.
    return QSize(int(std::ceil(liveCallStatusWidth(m_text, style, m_live))),
                 int(std::ceil(style.lineHeight())));
}

void LiveCallStatusText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const PbxTheme &theme = pbxThemeOf(this);
    paintLiveCallStatus(painter, QRectF(rect()), m_text, m_style(theme), theme, m_live,
                        m_alignment);
}

} // namespace halvestra
