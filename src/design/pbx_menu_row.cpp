/*
 * Paints one menu option and turns mouse events into hovered and tapped signals. The highlight and
 * the keyboard ring change only through setState, while the selected flag is fixed at
 * construction. sizeHint, resizeEvent and paintEvent rest on the same measures (10 at the sides,
 * 20 and 16 for the text lines), so a change to one must be carried into the others.
 */
#include "design/pbx_menu_row.h"

#include "design/pbx_accessibility.h"
#include "design/pbx_icon.h"
#include "design/pbx_overlay_layer.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace halvestra {

PbxMenuRow::PbxMenuRow(const PbxOptionView &option, bool selected, QWidget *parent)
    : QWidget(parent)
    , m_option(option)
    , m_selected(selected)
{
    // Without tracking, Qt sends moves only while a button is down, and mouseMoveEvent could not
    // win the highlight back.
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(pbxRowName(option.label, option.detail));
    setPbxAccessibleRole(this, PbxAccessibleRole::menuItem);
    setPbxAccessibleSelected(this, selected);
    if (option.leading) {
        m_leading = option.leading(this);
        if (m_leading && m_leading->parent() != this)
            m_leading->setParent(this);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PbxMenuRow::setState(bool highlighted, bool focused)
{
    if (highlighted == m_highlighted && focused == m_focused)
        return;
    m_highlighted = highlighted;
    m_focused = focused;
    update();
}

QSize PbxMenuRow::sizeHint() const
{
    // A plain row gives 36 and one with a detail 20 + 16 + 12 = 48; a leading view 40 high raises
    // either to 52.
    const int content = m_option.detail.isEmpty() ? 20 : 20 + 16;
    int h = std::max(m_option.detail.isEmpty() ? 36 : 48, content + 12);
    if (m_leading)
        h = std::max(h, m_leading->sizeHint().height() + 12);
    return QSize(200, h);
}

void PbxMenuRow::resizeEvent(QResizeEvent *)
{
    if (m_leading) {
        const QSize s = m_leading->sizeHint();
        m_leading->setGeometry(10, (height() - s.height()) / 2, s.width(), s.height());
    }
}

void PbxMenuRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const PbxTheme &theme = pbxThemeOf(this);
    const PbxColors &c = theme.colors;
    const QRectF box = QRectF(rect());
    if (m_highlighted) {
        QPainterPath shape;
        shape.addRoundedRect(box, 8, 8);
        painter.fillPath(shape, c.primarySoft);
    }
    if (m_focused) {
        // Half the 1.5 pen is 0.75, so this inset keeps the stroke inside the row, and 8 - 0.75
        // gives the radius.
        painter.setPen(QPen(c.focus, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), 7.25, 7.25);
    }
    qreal left = 10;
    if (m_leading)
        left += m_leading->sizeHint().width() + 10;
    // Room for the check is kept even when it is not drawn, so the text width does not depend on
    // selection: at width 220 without a leading view it is 184 - 10 = 174.
    const qreal right = width() - 10 - 16 - 10;
    const qreal textWidth = std::max<qreal>(0, right - left);
    const PbxTextStyle label = theme.text.bodyMedium.withWeight(m_selected ? 600 : 500)
                                   .withColor(m_highlighted ? c.onPrimarySoft : c.text);
    const PbxTextStyle detail = theme.text.bodySmall.withLineHeight(16).withColor(
        m_highlighted ? c.onPrimarySoft : c.textMuted);
    const qreal textHeight = 20 + (m_option.detail.isEmpty() ? 0 : 16);
    const qreal top = (height() - textHeight) / 2;
    paintPbxLine(painter, QRectF(left, top, textWidth, 20), m_option.label, label);
    if (!m_option.detail.isEmpty())
        paintPbxLine(painter, QRectF(left, top + 20, textWidth, 16), m_option.detail, detail);
    if (m_selected)
        paintPbxIcon(painter, QRectF(width() - 10 - 16, (height() - 16) / 2.0, 16, 16),
                     lucide::check, 16, c.primary);
}

void PbxMenuRow::enterEvent(QEnterEvent *)
{
    Q_EMIT hovered();
}

void PbxMenuRow::mouseMoveEvent(QMouseEvent *)
{
    // The highlight may have moved away while the pointer rested here; no new enter event would
    // come, so the next move claims it back.
    if (!m_highlighted)
        Q_EMIT hovered();
}

void PbxMenuRow::mouseReleaseEvent(QMouseEvent *event)
{
    // Qt sends the release to the row that was pressed, so dragging off it before letting go
    // cancels the tap.
    if (rect().contains(event->position().toPoint()))
        Q_EMIT tapped();
}

} // namespace halvestra
