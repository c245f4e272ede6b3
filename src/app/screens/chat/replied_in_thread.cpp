/*
 * Paints an icon and a muted label as one flat button and calls onTap when it is clicked. The
 * accessible press action goes through click() and so ends in the same clicked signal as the
 * mouse, which gives the callback a single way in. The size hint and the painting share their
 * measures and label style, and must stay in step for the text to fit.
 */
#include "app/screens/chat/replied_in_thread.h"

#include "design/pbx_accessibility.h"
#include "design/pbx_icon.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "l10n/app_localizations.h"

#include <QAccessibleActionInterface>
#include <QPainter>

#include <cmath>

namespace halvestra {

namespace {

constexpr int glyph = 14;
constexpr int gap = 6;
constexpr int tapHeight = 32;

PbxTextStyle labelStyle(const PbxTheme &theme)
{
    return theme.text.labelMedium.withColor(theme.colors.textMuted);
}

} // namespace

RepliedInThread::RepliedInThread(std::function<void()> onTap, QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("replied-in-thread"));
    setUpPbxPaintedButton(this, AppLocalizations::of(this).chatReplyInThread());
    setPbxAccessibleAction(this, QAccessibleActionInterface::pressAction(), [this] { click(); });
    // Called unchecked, so onTap must not be empty.
    connect(this, &QAbstractButton::clicked, this, [onTap] { onTap(); });
}

QSize RepliedInThread::sizeHint() const
{
    return QSize(glyph + gap + int(std::ceil(pbxTextWidth(text(), labelStyle(pbxThemeOf(this))))),
                 tapHeight);
}

void RepliedInThread::paintEvent(QPaintEvent *)
{
    const PbxTheme &theme = pbxThemeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Centred by hand: at the hinted height of 32 the 14 pixel icon starts at 9.
    paintPbxIcon(painter, QRectF(0, (height() - glyph) / 2.0, glyph, glyph), lucide::messagesSquare,
                 glyph, theme.colors.textMuted);
    paintPbxLine(painter, QRectF(glyph + gap, 0, width() - glyph - gap, height()), text(),
                 labelStyle(theme));
    if (hasFocus()) {
        painter.setPen(QPen(theme.colors.focus, 2));
        // The 1 pixel inset keeps the 2 pixel pen inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }
}

} // namespace halvestra
