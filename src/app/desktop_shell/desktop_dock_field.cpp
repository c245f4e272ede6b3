/*
 * A line edit inside a frame the widget paints itself, with two modes: a low field for free text
 * and a tall, centred one that accepts only keypad characters. setKeypad() switches between them
 * and is also what sets the height, so it has to be called before the field is laid out.
 * Filtering, font, padding and corner radius all follow m_keypad.
 */
#include "app/desktop_shell/desktop_dock_field.h"

#include "design/desktop_chrome.h"
#include "design/pbx_text_field.h"
#include "design/pbx_theme.h"

#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

namespace halvestra {

// Drops everything but the digits 0 to 9, plus, star, hash and the space: "+1 (23) 4-5" becomes
// "+1 23 45". Digits of other scripts go too.
QString keepKeypadCharacters(const QString &text)
{
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        if ((c >= u'0' && c <= u'9') || c == u'+' || c == u'*' || c == u'#' || c == u' ')
            kept.append(c);
    }
    return kept;
}

DesktopDockField::DesktopDockField(QWidget *parent)
    : QWidget(parent)
    , m_edit(new QLineEdit(this))
{
    setObjectName(QStringLiteral("dock-field"));
    m_edit->setObjectName(QStringLiteral("dock-field-edit"));
    m_edit->setFrame(false);
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_edit->installEventFilter(this);
    setFocusProxy(m_edit);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // textEdited reports only the user's edits, so the setText() in the filter does not call the
    // filter again.
    connect(m_edit, &QLineEdit::textEdited, this, [this] { dropOtherCharacters(); });
    connect(m_edit, &QLineEdit::returnPressed, this, &DesktopDockField::submitted);
    syncLook();
}

void DesktopDockField::setKeypad(bool open, const QString &hint)
{
    // Set first, because the filter, the look and the padding below all read it.
    m_keypad = open;
    m_edit->setPlaceholderText(hint);
    m_edit->setAlignment(open ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
    setFixedHeight(open ? 68 : 36);
    // Text entered in the free mode may hold letters, so it is filtered on the switch; going back
    // leaves the text alone.
    if (open)
        dropOtherCharacters();
    syncLook();
    // Applies the new mode's padding at once, without waiting for a layout pass. The handler does
    // not use its event, so null will do.
    resizeEvent(nullptr);
    update();
}

void DesktopDockField::dropOtherCharacters()
{
    if (!m_keypad)
        return;
    const QString text = m_edit->text();
    const QString kept = keepKeypadCharacters(text);
    if (kept == text)
        return;
    // The cursor stays after the characters kept before it.
    const int cursor = keepKeypadCharacters(text.left(m_edit->cursorPosition())).size();
    // setText() moves the cursor to the end, hence the position worked out above. With "12a3" and
    // the cursor after the a, the part before it shrinks to "12", so the cursor goes to 2.
    m_edit->setText(kept);
    m_edit->setCursorPosition(cursor);
}

void DesktopDockField::syncLook()
{
    const PbxTheme &theme = pbxThemeOf(this);
    const PbxTextStyle style =
        m_keypad ? theme.text.titleLarge.withWeight(500) : theme.text.bodyMedium;
    QFont font = style.font();
    if (m_keypad)
        font.setLetterSpacing(QFont::AbsoluteSpacing, -0.2);
    m_edit->setFont(font);
    applyPbxEditColors(m_edit, theme.colors);
}

void DesktopDockField::resizeEvent(QResizeEvent *)
{
    // Leaves the edit 28 px of the 68-px height in keypad mode and 20 px of the 36-px height
    // otherwise.
    const QMargins padding = m_keypad ? QMargins(12, 20, 12, 20) : QMargins(10, 8, 10, 8);
    m_edit->setGeometry(rect().marginsRemoved(padding));
}

bool DesktopDockField::eventFilter(QObject *watched, QEvent *event)
{
    // The edit has the focus but this widget paints the ring, so it must repaint. The event itself
    // still reaches the edit.
    if (watched == m_edit &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(watched, event);
}

void DesktopDockField::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange)
        syncLook();
    QWidget::changeEvent(event);
}

void DesktopDockField::paintEvent(QPaintEvent *)
{
    const PbxColors &c = pbxColorsOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = m_keypad ? 12 : desktopControlRadius(this);
    const qreal line = m_edit->hasFocus() ? 2 : 1;
    // A stroke is centred on its path, so the box shrinks by half the line: at 36 px high with a
    // 2-px line it runs from 1 to 35, and the stroke just reaches both edges.
    const QRectF box = QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2);
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    painter.fillPath(shape, c.background);
    painter.setPen(QPen(m_edit->hasFocus() ? c.focus : c.outline, line));
    painter.drawPath(shape);
}

} // namespace halvestra
