/*
 * Paints a clickable italic word and opens the edit explanation when it is pressed. Mouse,
 * keyboard and accessibility presses all end in the clicked signal, which starts showEditedInfo()
 * without waiting for it. Size and painting share style() and the same padding, so the two must
 * change together.
 */
#include "app/screens/chat/edited_label.h"

#include "app/screens/chat/edited_info.h"
#include "app/screens/chat/italic_line.h"
#include "design/pbx_accessibility.h"
#include "design/pbx_theme.h"
#include "l10n/app_localizations.h"
#include "runtime/async/unawaited.h"

#include <QAccessibleActionInterface>
#include <QPainter>

#include <cmath>

namespace halvestra {

namespace {

constexpr int padding = 4;

} // namespace

EditedLabel::EditedLabel(const Message &message, std::optional<QColor> color, QWidget *parent)
    : QAbstractButton(parent)
    , m_message(message)
    , m_color(color)
{
    setObjectName(QStringLiteral("edited-label"));
    const AppLocalizations &l10n = AppLocalizations::of(this);
    // Read as what it opens, not as the word shown.
    setUpPbxPaintedButton(this, l10n.chatEditedDetails());
    setText(l10n.chatEdited());
    // Goes through click() instead of opening the panel directly, so assistive tools take the same
    // path as a tap and a disabled label does not react.
    setPbxAccessibleAction(this, QAccessibleActionInterface::pressAction(), [this] { click(); });
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this,
            [this] { unawaited(showEditedInfo(this, m_message), ignoreTaskError); });
}

QColor EditedLabel::color() const
{
    // Looked up on each call, so a label without a given colour takes the muted tone of the theme
    // in force at the time of painting.
    return m_color.value_or(pbxColorsOf(this).textMuted);
}

PbxTextStyle EditedLabel::style() const
{
    return pbxThemeOf(this).text.bodySmall.withColor(color());
}

QSize EditedLabel::sizeHint() const
{
    // Rounded up before the padding is added, so that no part of a pixel is cut off. A text 33.2
    // wide with a line height of 18 gives 42 x 26.
    const PbxTextStyle s = style();
    return QSize(int(std::ceil(italicLineWidth(text(), s))) + 2 * padding,
                 int(std::ceil(s.lineHeight())) + 2 * padding);
}

void EditedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Only the left and right padding is taken off here; the line gets the full height.
    paintItalicLine(painter, QRectF(rect()).adjusted(padding, 0, -padding, 0), text(), style());
    if (hasFocus()) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(pbxColorsOf(this).focus, 2));
        // A pen 2 wide is centred on its path, so the inset of 1 keeps the whole focus ring inside
        // the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }
}

} // namespace halvestra
