/*
 * Wraps a frameless line edit and paints the box, border and search glyph around it. The edit
 * holds the text and the focus, and its focus events are filtered here to repaint the border.
 * Theme font and colours are copied into the edit at construction and again on parent or style
 * changes.
 */
#include "design/desktop_search_field.h"

#include "design/desktop_chrome.h"
#include "design/pbx_icon.h"
#include "design/pbx_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>

namespace halvestra {

namespace {

constexpr int iconSlot = 34;

} // namespace

DesktopSearchField::DesktopSearchField(const QString &hint,
                                       std::function<void(const QString &)> onChanged,
                                       QWidget *parent)
    : QWidget(parent)
    , m_edit(new QLineEdit(this))
{
    setFixedHeight(fieldHeight);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(iconSlot, 0, 10, 0);
    layout->addWidget(m_edit);
    m_edit->setFrame(false);
    m_edit->setPlaceholderText(hint);
    m_edit->setAccessibleName(hint);
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_edit->installEventFilter(this);
    setFocusProxy(m_edit);
    // textEdited fires for the user's edits but not for setText, so text set in code does not
    // reach the callback.
    connect(m_edit, &QLineEdit::textEdited, this, [run = std::move(onChanged)](const QString &t) {
        if (run)
            run(t);
    });
    syncLook();
}

QString DesktopSearchField::text() const
{
    return m_edit->text();
}

void DesktopSearchField::syncLook()
{
    const PbxTheme &theme = pbxThemeOf(this);
    m_edit->setFont(theme.text.bodyMedium.font());
    QPalette palette = m_edit->palette();
    // Lets the muted fill painted by this widget show through the edit.
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, theme.colors.text);
    palette.setColor(QPalette::PlaceholderText, theme.colors.textSubtle);
    m_edit->setPalette(palette);
}

void DesktopSearchField::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::StyleChange)
        syncLook();
    QWidget::changeEvent(event);
}

bool DesktopSearchField::eventFilter(QObject *watched, QEvent *event)
{
    // Focus goes to the edit, so its events are the cue to repaint the border here; the event
    // itself still goes on to the edit.
    if (watched == m_edit &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(watched, event);
}

void DesktopSearchField::paintEvent(QPaintEvent *)
{
    const PbxColors &c = pbxColorsOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = desktopControlRadius(this);
    const bool focused = m_edit->hasFocus();
    const qreal border = focused ? 2 : 1;
    // Half the pen lies outside the path: a border of 2 insets the box by 1 and a border of 1 by
    // 0.5, so neither is cut off.
    const QRectF box = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    painter.setBrush(c.muted);
    painter.setPen(isEnabled() ? QPen(focused ? c.focus : c.hairline, border) : Qt::NoPen);
    painter.drawRoundedRect(box, radius, radius);
    paintPbxIcon(painter, QRectF(0, 0, iconSlot, fieldHeight), lucide::search, 16, c.textMuted);
}

} // namespace halvestra
