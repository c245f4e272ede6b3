/*
 * A button that paints itself, with an icon above its label. Whether it was given an action is
 * settled at construction and caps everything later: setAllowed() can disable the tile but cannot
 * enable one without an action. The enabled state then picks the colours in paintEvent().
 */
#include "app/screens/history/call_action_tile.h"

#include "design/pbx_accessibility.h"
#include "design/pbx_icon.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"

#include <QPainter>
#include <QPainterPath>

namespace halvestra {

CallActionTile::CallActionTile(char32_t icon, const QString &label, std::function<void()> action,
                               bool primary, QWidget *parent)
    : QAbstractButton(parent)
    , m_icon(icon)
    , m_primary(primary)
    , m_hasAction(bool(action))
{
    setUpPbxPaintedButton(this, label);
    setFixedHeight(64);
    setEnabled(m_hasAction);
    // m_hasAction was set in the initialiser list, before the action is moved away here.
    if (action)
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

void CallActionTile::setAllowed(bool allowed)
{
    setEnabled(m_hasAction && allowed);
}

QSize CallActionTile::sizeHint() const
{
    return QSize(120, 64);
}

void CallActionTile::paintEvent(QPaintEvent *)
{
    const PbxTheme &theme = pbxThemeOf(this);
    const PbxColors &c = theme.colors;
    QColor fill = c.muted;
    QColor content = c.textMuted;
    QColor border = Qt::transparent;
    // Being disabled outranks being primary: both kinds of tile then share the muted colours.
    if (isEnabled() && m_primary) {
        fill = c.primary;
        content = c.onPrimary;
    } else if (isEnabled()) {
        fill = c.surface;
        content = c.primary;
        border = c.border;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half-pixel inset puts the 1 px border on pixel centres, which keeps it sharp and inside
    // the widget.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    p.fillPath(shape, fill);
    if (border.alpha() > 0) {
        p.setPen(QPen(border, 1));
        p.drawPath(shape);
    }
    const PbxTextStyle style = theme.text.labelLarge.withColor(content);
    // Centred by half the icon's size: a tile 120 wide puts it at 49.
    const QRectF iconBox(width() / 2.0 - 11, 10, 22, 22);
    paintPbxIcon(p, iconBox, m_icon, 22, content);
    paintPbxLine(p, QRectF(8, 36, width() - 16, 20), text(), style, Qt::AlignHCenter);
}

} // namespace halvestra
