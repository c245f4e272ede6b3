/*
 * Draws a name and an optional number as one line of text in two styles. The size hint asks for
 * the full width of both, while the minimum width is zero, so a layout may squeeze the widget and
 * painting then shortens the text. The name has priority: the number is drawn only when the whole
 * name fits.
 */
#include "design/name_and_number.h"

#include "design/pbx_accessibility.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace halvestra {

// A missing number and an empty one are the same from here on: neither the space nor the number is
// measured, drawn or read out.
NameAndNumber::NameAndNumber(const QString &name, const std::optional<QString> &number,
                             StyleFn nameStyle, QWidget *parent)
    : QWidget(parent)
    , m_name(name)
    , m_number(number.value_or(QString()))
    , m_nameStyle(nameStyle ? std::move(nameStyle)
                            : [](const PbxTheme &t) { return t.text.titleSmall; })
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(m_number.isEmpty() ? m_name : m_name + QLatin1Char(' ') + m_number);
    setPbxAccessibleRole(this, PbxAccessibleRole::text);
}

PbxTextStyle NameAndNumber::nameStyle() const
{
    return m_nameStyle(pbxThemeOf(this));
}

PbxTextStyle NameAndNumber::numberStyle() const
{
    const PbxTheme &theme = pbxThemeOf(this);
    return theme.text.labelMedium.withColor(theme.colors.textMuted);
}

QSize NameAndNumber::sizeHint() const
{
    qreal width = pbxTextWidth(m_name, nameStyle());
    qreal height = nameStyle().lineHeight();
    if (!m_number.isEmpty()) {
        // The space belongs to the number's run and is measured in its style, just as paintEvent()
        // draws it.
        width += pbxTextWidth(QLatin1Char(' ') + m_number, numberStyle());
        height = std::max(height, numberStyle().lineHeight());
    }
    return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

QSize NameAndNumber::minimumSizeHint() const
{
    return QSize(0, sizeHint().height());
}

void NameAndNumber::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const PbxTextStyle first = nameStyle();
    const QFont nameFont = first.font();
    // The name's metrics alone set the baseline: with height 24, ascent 15 and descent 5 it is (24
    // + 15 - 5) / 2 = 17, which leaves 2 above and 2 below.
    const QFontMetricsF nameMetrics(nameFont);
    // Both runs stand on one baseline, centred in the line as a whole.
    const qreal baseline = (height() + nameMetrics.ascent() - nameMetrics.descent()) / 2;
    const QString shownName =
        nameMetrics.elidedText(m_name, Qt::ElideRight, width(), Qt::TextSingleLine);
    painter.setFont(nameFont);
    painter.setPen(first.color);
    painter.drawText(QPointF(0, baseline), shownName);
    // A shortened name differs from m_name; its ellipsis then ends the line and the number is left
    // out.
    if (m_number.isEmpty() || shownName != m_name)
        return;
    const qreal left = nameMetrics.horizontalAdvance(m_name);
    const PbxTextStyle second = numberStyle();
    const QFont numberFont = second.font();
    const QFontMetricsF numberMetrics(numberFont);
    const QString shownNumber = numberMetrics.elidedText(
        QLatin1Char(' ') + m_number, Qt::ElideRight, width() - left, Qt::TextSingleLine);
    painter.setFont(numberFont);
    painter.setPen(second.color);
    painter.drawText(QPointF(left, baseline), shownNumber);
}

} // namespace halvestra
