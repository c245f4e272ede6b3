/*
 * Measures and paints a label as a raised key. The size hint and the paint take their text style
 * from the same helper, so the measured width matches the drawn text, and the fixed size policy
 * makes layouts keep to that hint.
 */
#include "design/desktop_key_cap.h"

#include "design/pbx_text.h"
#include "design/pbx_theme.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace halvestra {

namespace {

constexpr int kHeight = 24;
constexpr int kSide = 6;
constexpr qreal kRadius = 6;

PbxTextStyle capStyle(const PbxTheme &theme)
{
    return theme.text.labelMedium.resized(12, 16).withWeight(600).withColor(theme.colors.text);
}

} // namespace

DesktopKeyCap::DesktopKeyCap(const QString &label, QWidget *parent)
    : QWidget(parent)
    , m_label(label)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(label);
}

QSize DesktopKeyCap::sizeHint() const
{
    const int text = int(std::ceil(pbxTextWidth(m_label, capStyle(pbxThemeOf(this)))));
    // A text 8 wide needs 8 + 12 = 20 and is raised to 24, a square cap; a text 30 wide gives 42.
    return {std::max(kHeight, text + 2 * kSide), kHeight};
}

void DesktopKeyCap::paintEvent(QPaintEvent *)
{
    const PbxTheme &theme = pbxThemeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The cap leaves its bottom pixel to the drop shadow.
    const QRectF cap(0.5, 0.5, width() - 1, kHeight - 2);
    // Painted before the body and 1 lower, so the body covers all but its bottom edge.
    QPainterPath shadow;
    shadow.addRoundedRect(cap.translated(0, 1), kRadius, kRadius);
    painter.fillPath(shadow, theme.colors.border);
    QPainterPath body;
    body.addRoundedRect(cap, kRadius, kRadius);
    painter.fillPath(body, theme.colors.surface);
    painter.setPen(QPen(theme.colors.outline, 1));
    painter.drawPath(body);
    paintPbxLine(painter, QRectF(0, 0, width(), kHeight - 1), m_label, capStyle(theme),
                 Qt::AlignCenter);
}

} // namespace halvestra
