/*
 * Shows one row of status text led by a coloured dot or a spinner, with an optional button at the
 * right end and an optional detail line underneath. setStatus and setAction store the state, then
 * ask the parent for a new size and place the children by hand, as no layout object is used. The
 * measuring functions build on one another: heightForWidth uses rowHeight, which uses textWidth,
 * which uses rowPadding. relayout and paintEvent read the same functions, so the measured, placed
 * and painted rows agree.
 */
#include "design/pbx_status_line.h"

#include "design/pbx_accessibility.h"
#include "design/pbx_box.h"
#include "design/pbx_button.h"
#include "design/pbx_icon.h"
#include "design/pbx_icon_tile.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace halvestra {

PbxStatusLine::PbxStatusLine(QWidget *parent)
    : QWidget(parent)
    , m_textView(new PbxText(QString(), this))
    , m_detailView(new PbxText(QString(), this))
    , m_spinner(new PbxIcon(
          lucide::loader, 16, [](const PbxTheme &t) { return t.colors.textMuted; }, this))
{
    m_detailView->setStyleFn([](const PbxTheme &t) { return t.text.bodySmall; });
    m_detailView->hide();
    m_spinner->hide();
    setPbxAccessibleRole(this, PbxAccessibleRole::liveRegion);
    // Wrapping makes the height depend on the width; this flag tells layouts to ask
    // heightForWidth.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void PbxStatusLine::setStatus(const QString &text, PbxStatusTone tone, const QString &detail,
                              bool busy)
{
    // Must be compared before the fields are overwritten. A change of busy alone does not count,
    // so starting or stopping the spinner makes no announcement.
    const bool changed = text != m_text || tone != m_tone || detail != m_detail;
    m_text = text;
    m_tone = tone;
    m_detail = detail;
    m_busy = busy;
    const bool broken = tone == PbxStatusTone::broken;
    m_textView->setText(text);
    m_textView->setStyleFn([broken](const PbxTheme &t) {
        return broken ? t.text.bodyMedium.withColor(t.colors.danger).withWeight(500)
                      : t.text.bodyMedium.withColor(t.colors.textMuted);
    });
    m_detailView->setText(detail);
    m_detailView->setVisible(!detail.isEmpty());
    m_spinner->setVisible(busy);
    // Set before the announcement below, so the name is already current when that call is made.
    setAccessibleName(detail.isEmpty() ? text : text + QStringLiteral(", ") + detail);
    if (changed)
        announcePbxChange(this);
    // The parent may need to give another height, the children need new places, and the dot and
    // background need a repaint because this widget draws them itself.
    updateGeometry();
    relayout();
    update();
}

void PbxStatusLine::setAction(const QString &label, std::function<void()> onAction)
{
    // While m_action is null the measuring functions reserve no room for a button, so an empty
    // label simply leaves the line without one.
    delete m_action;
    m_action = nullptr;
    m_onAction = std::move(onAction);
    if (!label.isEmpty()) {
        m_action = new PbxButton(PbxButtonKind::text, label, this);
        m_action->setMinimumHeightOverride(36);
        m_action->setHorizontalPadding(10);
        m_action->setLabelStyleSize(14, 20);
        // Reads m_tone when called instead of capturing its value, so a later setStatus can change
        // the colour without a new button.
        m_action->setForegroundFn([this](const PbxTheme &t) {
            return m_tone == PbxStatusTone::broken ? t.colors.danger : t.colors.primary;
        });
        connect(m_action, &PbxButton::clicked, this, [this] {
            if (m_onAction)
                m_onAction();
        });
        // A child created under a parent that is already visible stays hidden until it is shown.
        m_action->show();
    }
    updateGeometry();
    relayout();
}

QMargins PbxStatusLine::rowPadding() const
{
    const bool broken = m_tone == PbxStatusTone::broken;
    const int right = m_action ? 4 : broken ? 12 : 0;
    return QMargins(broken ? 12 : 0, 0, right, 0);
}

int PbxStatusLine::rowMinimumHeight() const
{
    return (m_tone != PbxStatusTone::broken && !m_action) ? 20 : 36;
}

// Takes the padding, the mark (16 for the spinner, 8 for the dot), an 8 px gap and the button off
// the width. At 320, not busy, without an action, ready leaves 304 and broken leaves 280. Clamped
// at 0 for very narrow widths.
int PbxStatusLine::textWidth(int width) const
{
    const QMargins p = rowPadding();
    int w = width - p.left() - p.right() - (m_busy ? 16 : 8) - 8;
    if (m_action)
        w -= m_action->sizeHint().width();
    return std::max(0, w);
}

int PbxStatusLine::rowHeight(int width) const
{
    const bool broken = m_tone == PbxStatusTone::broken;
    // The 16 is 8 px above and 8 px below the text; relayout places broken text at y 8 to match.
    int h = m_textView->heightForWidth(textWidth(width)) + (broken ? 16 : 0);
    if (m_action)
        h = std::max(h, m_action->sizeHint().height());
    return std::max(h, rowMinimumHeight());
}

QSize PbxStatusLine::sizeHint() const
{
    // Its height is fixed, but for the width it is laid out in: narrower than a usual line the
    // text wraps, and a height taken at the usual width would cut its second line off.
    const int laidWidth = testAttribute(Qt::WA_Resized) && width() > 0 ? width() : 320;
    return QSize(320, heightForWidth(laidWidth));
}

// The detail is measured 16 px narrower because relayout starts it at x 16. The extra 6 px stay
// free below it.
int PbxStatusLine::heightForWidth(int width) const
{
    int h = rowHeight(width);
    if (!m_detail.isEmpty())
        h += m_detailView->heightForWidth(width - 16) + 6;
    return h;
}

void PbxStatusLine::relayout()
{
    const bool broken = m_tone == PbxStatusTone::broken;
    const QMargins p = rowPadding();
    const int rowH = rowHeight(width());
    int x = p.left();
    if (m_busy)
        m_spinner->move(x, broken ? 10 : 2);
    // The text starts after the mark and its gap, at x 16 for a dot and 24 for a spinner when
    // there is no padding.
    x += (m_busy ? 16 : 8) + 8;
    const int tw = textWidth(width());
    m_textView->setGeometry(x, broken ? 8 : 0, tw, m_textView->heightForWidth(tw));
    if (m_action) {
        const QSize s = m_action->sizeHint();
        m_action->setGeometry(width() - p.right() - s.width(), 0, s.width(), s.height());
    }
    if (!m_detail.isEmpty())
        m_detailView->setGeometry(16, rowH, width() - 16,
                                  m_detailView->heightForWidth(width() - 16));
}

void PbxStatusLine::resizeEvent(QResizeEvent *event)
{
    // sizeHint depends on the current width, so the parent is told only when the new width really
    // changes the height.
    if (heightForWidth(event->oldSize().width()) != heightForWidth(width()))
        updateGeometry();
    relayout();
}

void PbxStatusLine::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const PbxColors &c = pbxColorsOf(this);
    const bool broken = m_tone == PbxStatusTone::broken;
    const int rowH = rowHeight(width());
    if (broken) {
        QPainterPath box;
        // The box covers the row alone; a detail line lies below it.
        box.addRoundedRect(QRectF(0, 0, width(), rowH), 10, 10);
        painter.fillPath(box, c.dangerSoft);
    }
    if (!m_busy) {
        QColor dot;
        switch (m_tone) {
        case PbxStatusTone::ready:
            dot = c.successStrong;
            break;
        case PbxStatusTone::pending:
            dot = c.warning;
            break;
        case PbxStatusTone::idle:
            dot = c.textMuted;
            break;
        case PbxStatusTone::broken:
            dot = c.danger;
            break;
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(dot);
        // The 8 px dot and the 16 px spinner share a centre: y 18 when broken, half of the 36
        // minimum, and y 10 otherwise, half of 20.
        painter.drawEllipse(QRectF(rowPadding().left(), broken ? 14 : 6, 8, 8));
    }
}

} // namespace halvestra
