/*
 * A one-line field that paints its own box and icon around a frameless QLineEdit child. Typing,
 * focus and the signals come from the child, while border() works out the border from variant,
 * enabled state, error and focus at each paint. Colours and font follow the theme through
 * syncPalette(), which runs at the start of painting. An error text makes the form variant taller,
 * so heightForWidth() and place() use the same measurements and must change together.
 */
#include "design/pbx_text_field.h"

#include "design/pbx_icon.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"

#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace halvestra {

void applyPbxEditColors(QLineEdit *edit, const PbxColors &colors)
{
    QPalette p = edit->palette();
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Window, Qt::transparent);
    p.setColor(QPalette::Text, colors.text);
    p.setColor(QPalette::PlaceholderText, colors.textSubtle);
    p.setColor(QPalette::Highlight, colors.primarySoft);
    p.setColor(QPalette::HighlightedText, colors.text);
    edit->setPalette(p);
}

PbxTextField::PbxTextField(Variant variant, QWidget *parent)
    : QWidget(parent)
    , m_variant(variant)
    , m_edit(new QLineEdit(this))
{
    m_edit->setFrame(false);
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    // Focus lands on the child, not on this widget, so the child's events are watched to repaint
    // the border.
    m_edit->installEventFilter(this);
    setFocusProxy(m_edit);
    // The search variant leaves m_errorView null, and the code that uses the view checks for that.
    if (variant == Variant::form) {
        m_errorView = new PbxText(QString(), this);
        m_errorView->setMaxLines(3);
        m_errorView->setStyleFn([](const PbxTheme &t) {
            return t.text.bodySmall.resized(13, 18).withColor(t.colors.danger);
        });
        m_errorView->hide();
    }
    connect(m_edit, &QLineEdit::textChanged, this, &PbxTextField::textChanged);
    connect(m_edit, &QLineEdit::returnPressed, this, &PbxTextField::submitted);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    syncPalette();
}

QString PbxTextField::text() const
{
    return m_edit->text();
}

void PbxTextField::setText(const QString &text)
{
    m_edit->setText(text);
}

void PbxTextField::setHint(const QString &hint)
{
    m_edit->setPlaceholderText(hint);
}

void PbxTextField::setErrorText(const QString &error)
{
    if (error == m_error)
        return;
    m_error = error;
    if (m_errorView) {
        m_errorView->setText(error);
        m_errorView->setVisible(!error.isEmpty());
    }
    // The wanted height depends on the error, so the layout is told. place() is called directly as
    // well, because no resize event follows if the size stays the same.
    updateGeometry();
    place();
    update();
}

int PbxTextField::fieldHeight() const
{
    return m_variant == Variant::search ? 44 : 48;
}

QRect PbxTextField::fieldRect() const
{
    return QRect(0, 0, width(), fieldHeight());
}

// In the form variant disabled beats error and error beats focus, though focus still widens an
// error border to 2. The search variant looks at focus alone.
PbxTextField::Border PbxTextField::border() const
{
    const PbxColors &c = pbxColorsOf(this);
    const bool focused = m_edit->hasFocus();
    if (m_variant == Variant::search) {
        if (focused)
            return {2, c.focus};
        return {1, c.hairline};
    }
    if (!isEnabled())
        return {1, c.border};
    if (!m_error.isEmpty())
        return {focused ? 2.0 : 1.0, c.danger};
    if (focused)
        return {2, c.focus};
    return {1, c.outline};
}

QSize PbxTextField::sizeHint() const
{
    return QSize(240, heightForWidth(240));
}

int PbxTextField::heightForWidth(int width) const
{
    int h = fieldHeight();
    // One error line of 18 px gives 48 + 4 + 18 = 70. The 28 is a 14-px inset on both sides, so at
    // width 240 the error wraps at 212.
    if (m_errorView && !m_error.isEmpty())
        h += 4 + m_errorView->heightForWidth(width - 28);
    return h;
}

void PbxTextField::syncPalette()
{
    const PbxTheme &theme = pbxThemeOf(this);
    const PbxColors &c = theme.colors;
    // Runs at every paint, and setting a font or palette can schedule another paint, so unchanged
    // colours return early. pixelSize() is -1 for a font sized in points, which lets the first
    // call through.
    if (c.text == m_syncedText && c.primarySoft == m_syncedSelection &&
        m_edit->font().pixelSize() > 0)
        return;
    m_syncedText = c.text;
    m_syncedSelection = c.primarySoft;
    PbxTextStyle style = theme.text.bodyLarge;
    if (m_variant == Variant::search)
        style = style.withLineHeight(22);
    QFont font = style.font();
    m_edit->setFont(font);
    applyPbxEditColors(m_edit, c);
}

void PbxTextField::place()
{
    const QRect field = fieldRect();
    // Search text starts at 40: 14 inset, 20 icon, 6 gap. The 2 px trimmed above and below keep
    // the edit off the widest border.
    const int left = m_variant == Variant::search ? 14 + 20 + 6 : 14;
    m_edit->setGeometry(field.adjusted(left, 2, -14, -2));
    // QRect::bottom() is the last row inside, 47 for a height of 48, so + 5 gives y = 52: the 4-px
    // gap that heightForWidth() counts.
    if (m_errorView && !m_error.isEmpty())
        m_errorView->setGeometry(14, field.bottom() + 5, width() - 28,
                                 m_errorView->heightForWidth(width() - 28));
}

void PbxTextField::resizeEvent(QResizeEvent *)
{
    place();
}

bool PbxTextField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(watched, event);
}

void PbxTextField::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange)
        update();
    QWidget::changeEvent(event);
}

void PbxTextField::paintEvent(QPaintEvent *)
{
    syncPalette();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const PbxColors &c = pbxColorsOf(this);
    const QRectF box = QRectF(fieldRect());
    QPainterPath shape;
    shape.addRoundedRect(box, 12, 12);
    painter.fillPath(shape, m_variant == Variant::search ? c.muted : c.surface);
    const Border b = border();
    if (b.width > 0 && b.color.alpha() > 0) {
        // A pen is centred on its path, so the path moves in by half the width: a 2-px border
        // takes inset 1 and radius 11 and stays inside the box.
        const qreal half = b.width / 2;
        QPainterPath edge;
        edge.addRoundedRect(box.adjusted(half, half, -half, -half), 12 - half, 12 - half);
        painter.setPen(QPen(b.color, b.width));
        painter.drawPath(edge);
    }
    if (m_variant == Variant::search)
        paintPbxIcon(painter, QRectF(14, box.center().y() - 10, 20, 20), lucide::search, 20,
                     c.textMuted);
}

} // namespace halvestra
