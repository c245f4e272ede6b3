/*
 * Draws the dock's two kinds of button by hand in the theme's brand colours and leaves clicks,
 * keyboard and focus to QAbstractButton. The state of a DesktopDockControl is set once in its
 * constructor, so showing a new state takes a new control. Colours are looked up at each paint and
 * follow the theme.
 */
#include "app/desktop/desktop_dock_control.h"

#include "design/pbx_colors.h"
#include "design/pbx_icon.h"
#include "design/pbx_theme.h"

#include <QPainter>
#include <QPainterPath>

namespace halvestra {

DesktopDockControl::DesktopDockControl(char32_t glyph, const QString &label,
                                       const QString &accessibleLabel, std::function<void()> action,
                                       bool toggled, bool selected, QWidget *parent)
    : QAbstractButton(parent)
    , m_glyph(glyph)
    , m_toggled(toggled)
    , m_selected(selected)
{
    setText(label);
    setAccessibleName(accessibleLabel);
    // An empty action disables the control, and paintEvent() dims it for that reason.
    setEnabled(static_cast<bool>(action));
    // Checkable only while on, so that "not pressed" is never announced.
    setCheckable(toggled);
    // Has to follow setCheckable(), because Qt ignores setChecked() on a button that is not
    // checkable.
    setChecked(toggled);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    if (action)
        connect(this, &QAbstractButton::clicked, this, [this, action] {
            // A click flips a checkable button before this handler runs, so the flip is undone:
            // the state belongs to the call, not to the click. It comes before the action, so the
            // button is not touched again after the action has run.
            setChecked(m_toggled);
            action();
        });
}

QSize DesktopDockControl::sizeHint() const
{
    return QSize(72, 64);
}

void DesktopDockControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.5);
    const PbxTheme &theme = pbxThemeOf(this);
    const PbxColors &colors = theme.colors;
    // At the hinted 72 x 64 the tile spans x from 14 to 58 and y from 2 to 38, and the label gets
    // the 22 px from y 42 down.
    const QRectF tile((width() - 44) / 2.0, 2, 44, 36);
    QPainterPath path;
    path.addRoundedRect(tile, 10, 10);
    painter.fillPath(path, m_toggled ? colors.onBrand : colors.brandFill);
    if (m_selected) {
        // The 2 px stroke lies half outside the tile, within the gap left above it.
        painter.setPen(QPen(colors.brandAccent, 2));
        painter.drawPath(path);
    }
    paintPbxIcon(painter, tile, m_glyph, 18, m_toggled ? colors.brand : colors.onBrand);
    QFont font = theme.text.labelSmall.font();
    font.setBold(m_toggled || m_selected);
    painter.setFont(font);
    painter.setPen(m_toggled || m_selected ? colors.onBrand : colors.onBrandMuted);
    painter.drawText(QRectF(0, tile.bottom() + 4, width(), height() - tile.bottom() - 4),
                     Qt::AlignHCenter | Qt::AlignTop, text());
}

DesktopDockButton::DesktopDockButton(const QString &label, Fill fill, std::function<void()> action,
                                     QWidget *parent)
    : QAbstractButton(parent)
    , m_fill(fill)
{
    setText(label);
    setAccessibleName(label);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // The action is called unchecked, so it must not be empty; unlike the control above, this
    // button has no disabled form.
    connect(this, &QAbstractButton::clicked, this, [action] { action(); });
}

QSize DesktopDockButton::sizeHint() const
{
    return QSize(120, 40);
}

void DesktopDockButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const PbxTheme &theme = pbxThemeOf(this);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 10, 10);
    // The fill is a plain function pointer, so a lambda passed for it cannot capture anything.
    painter.fillPath(path, m_fill(theme.colors));
    QFont font = theme.text.labelLarge.font();
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(theme.colors.onBrand);
    painter.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace halvestra
