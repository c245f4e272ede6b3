/*
 * Draws a one-line mark of an icon followed by slanted text. The text is composed once in the
 * constructor, while style and fallback colour are read from the theme at each measurement and
 * paint. The size hints and the painting use the same constants, so the room asked for is the room
 * drawn in.
 */
#include "app/screens/chat/forwarded_header.h"

#include "app/screens/chat/italic_line.h"
#include "design/pbx_accessibility.h"
#include "design/pbx_icon.h"
#include "design/pbx_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/date_skeletons.h"

#include <QPainter>

#include <cmath>

namespace halvestra {

namespace {

constexpr int glyphSize = 12;
constexpr int glyphGap = 4;
// A little room before the message itself.
constexpr int below = 4;

} // namespace

ForwardedHeader::ForwardedHeader(const ForwardedFrom &from, std::optional<QColor> color,
                                 QWidget *parent)
    : QWidget(parent)
    , m_color(color)
{
    setObjectName(QStringLiteral("forwarded-header"));
    const AppLocalizations &l10n = AppLocalizations::of(this);
    // Local time decides the day shown: a message sent at 23:30 UTC carries the next day's date
    // for a user at UTC+2.
    const QString date =
        formatSkeleton(l10n, from.sentAt.toDateTime().toLocalTime(), DateSkeleton::MMMd);
    m_text = l10n.chatForwardedFrom(from.authorName, date);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(m_text);
    setPbxAccessibleRole(this, PbxAccessibleRole::text);
}

QColor ForwardedHeader::color() const
{
    return m_color.value_or(pbxColorsOf(this).textMuted);
}

QSize ForwardedHeader::sizeHint() const
{
    const PbxTextStyle style = pbxThemeOf(this).text.labelSmall;
    // Rounding the text width up keeps a fraction of a pixel from causing an ellipsis: 80.3
    // becomes 81, for a total of 97.
    return QSize(glyphSize + glyphGap + int(std::ceil(italicLineWidth(m_text, style))),
                 int(std::ceil(style.lineHeight())) + below);
}

QSize ForwardedHeader::minimumSizeHint() const
{
    // Only the icon and its gap are insisted on; a narrower parent shortens the text instead.
    return QSize(glyphSize + glyphGap, sizeHint().height());
}

void ForwardedHeader::paintEvent(QPaintEvent *)
{
    const PbxTextStyle style = pbxThemeOf(this).text.labelSmall.withColor(color());
    // The strip below is left out, so icon and text centre on the same line: at height 20 the line
    // is 16 high and the icon starts at 2.
    const qreal line = height() - below;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintPbxIcon(painter, QRectF(0, (line - glyphSize) / 2, glyphSize, glyphSize), lucide::forward,
                 glyphSize, color());
    paintItalicLine(painter, QRectF(glyphSize + glyphGap, 0, width() - glyphSize - glyphGap, line),
                    m_text, style);
}

} // namespace halvestra
