/*
 * Draws a centred day label with a thin rule on either side. The label text is formatted once, in
 * the constructor, and the size hint and the painting both measure it in the same style.
 */
#include "app/screens/chat/day_separator.h"

#include "design/pbx_accessibility.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/list_times.h"

#include <QPainter>

#include <cmath>

namespace halvestra {

namespace {

constexpr int rowHeight = 36;
constexpr int gap = 12;

PbxTextStyle labelStyle(const PbxTheme &theme)
{
    return theme.text.labelSmall.withWeight(600).withColor(theme.colors.textMuted);
}

} // namespace

DaySeparator::DaySeparator(QDate day, const QDateTime &now, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("day-separator"));
    // Noon stands for the day because local midnight can be missing where the clocks change at
    // that hour.
    m_label = formatDayLabel(AppLocalizations::of(this), QDateTime(day, QTime(12, 0)), now);
    setAccessibleName(m_label);
    setPbxAccessibleRole(this, PbxAccessibleRole::heading);
}

QSize DaySeparator::sizeHint() const
{
    return QSize(int(std::ceil(pbxTextWidth(m_label, labelStyle(pbxThemeOf(this))))) + 2 * gap,
                 rowHeight);
}

void DaySeparator::paintEvent(QPaintEvent *)
{
    const PbxTheme &theme = pbxThemeOf(this);
    const PbxTextStyle style = labelStyle(theme);
    // At a width of 200 with a 60 px label, the text gets 61, each rule (200 - 61 - 24) / 2 =
    // 57.5, and the text starts at 69.5. When little room is left the rule is 0 and no line is
    // drawn.
    const qreal textWidth = std::min<qreal>(pbxTextWidth(m_label, style) + 1, width());
    // The rules share what the label leaves equally.
    const qreal rule = std::max<qreal>(0, (width() - textWidth - 2 * gap) / 2);
    QPainter painter(this);
    const qreal middle = height() / 2.0;
    painter.setPen(QPen(theme.colors.border, 1));
    if (rule > 0) {
        painter.drawLine(QPointF(0, middle), QPointF(rule, middle));
        painter.drawLine(QPointF(width() - rule, middle), QPointF(width(), middle));
    }
    paintPbxLine(painter, QRectF(rule + gap, 0, textWidth, height()), m_label, style,
                 Qt::AlignHCenter);
}

} // namespace halvestra
