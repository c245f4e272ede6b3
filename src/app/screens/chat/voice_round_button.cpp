/*
 * Paints a round button whose colours come from the Look functions at each paint, and shows a
 * turning arc in place of the glyph while busy. The arc is turned by a timer that runs as long as
 * the busy state lasts. Being busy does not disable the button; that is left to the caller.
 */
#include "app/screens/chat/voice_round_button.h"

#include "design/pbx_accessibility.h"
#include "design/pbx_icon.h"
#include "design/pbx_theme.h"

#include <QFocusEvent>
#include <QPainter>
#include <QTimerEvent>

namespace halvestra {

namespace {

constexpr int kSpinnerSize = 18;
constexpr int kSpinnerStroke = 2;
constexpr int kTurnMs = 16;

} // namespace

VoiceRoundButton::VoiceRoundButton(int side, int iconSize, Look look, QWidget *parent)
    : QAbstractButton(parent)
    , m_side(side)
    , m_iconSize(iconSize)
    , m_look(std::move(look))
{
    setFixedSize(side, side);
    setCursor(Qt::PointingHandCursor);
}

void VoiceRoundButton::setGlyph(char32_t glyph)
{
    m_glyph = glyph;
    update();
}

void VoiceRoundButton::setBusy(bool busy)
{
    // A repeat must stop here: a second startTimer would overwrite the first id, and that timer
    // could no longer be stopped.
    if (m_busy == busy)
        return;
    m_busy = busy;
    if (busy)
        m_timer = startTimer(kTurnMs);
    else if (m_timer)
        killTimer(std::exchange(m_timer, 0));
    update();
}

void VoiceRoundButton::setLabel(const QString &label)
{
    setToolTip(label);
    setUpPbxPaintedButton(this, label);
}

void VoiceRoundButton::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timer)
        return QAbstractButton::timerEvent(event);
    // 12 degrees each 16 ms tick makes a full turn in 30 ticks, about half a second.
    m_turn = (m_turn + 12) % 360;
    update();
}

void VoiceRoundButton::focusInEvent(QFocusEvent *event)
{
    // Kept for paintEvent, so that a mouse click which gives focus draws no focus ring.
    m_keyboardFocus = isKeyboardFocusReason(event->reason());
    QAbstractButton::focusInEvent(event);
}

void VoiceRoundButton::paintEvent(QPaintEvent *)
{
    const PbxTheme &theme = pbxThemeOf(this);
    const bool enabled = isEnabled();
    const QColor fill = enabled ? m_look.fill(theme) : m_look.disabledFill(theme);
    const QColor icon = enabled ? m_look.icon(theme) : m_look.disabledIcon(theme);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(0, 0, m_side, m_side));
    if (m_busy) {
        // The pen is centred on the ring, hence half the stroke: for a side of 40, 11 + 1 = 12, so
        // the 16 px ring measures 18 with its stroke.
        const qreal inset = (m_side - kSpinnerSize) / 2.0 + kSpinnerStroke / 2.0;
        const QRectF ring = QRectF(0, 0, m_side, m_side).adjusted(inset, inset, -inset, -inset);
        painter.setPen(QPen(icon, kSpinnerStroke, Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        // Qt counts in sixteenths of a degree, anticlockwise; the minus makes the arc turn
        // clockwise.
        painter.drawArc(ring, -m_turn * 16, 270 * 16);
    } else if (m_glyph) {
        paintPbxIcon(painter, QRectF(0, 0, m_side, m_side), m_glyph, m_iconSize, icon);
    }
    if (hasFocus() && m_keyboardFocus) {
        painter.setPen(QPen(theme.colors.focus, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(1, 1, m_side - 2, m_side - 2));
    }
}

} // namespace halvestra
