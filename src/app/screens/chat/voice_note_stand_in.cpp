/*
 * Draws a microphone and one line of text for a voice note. The text is composed once in the
 * constructor, and both the preferred width and the painting use that same string.
 */
#include "app/screens/chat/voice_note_stand_in.h"

#include "design/pbx_icon.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/voice_time.h"

#include <QPainter>

#include <cmath>

namespace halvestra {

namespace {

constexpr int glyph = 20;
constexpr int gap = 8;
constexpr int rowHeight = 32;

} // namespace

VoiceNoteStandIn::VoiceNoteStandIn(std::chrono::milliseconds duration,
                                   std::function<QColor()> color, QWidget *parent)
    : QWidget(parent)
    , m_text(AppLocalizations::of(this).chatVoiceMessage() + QStringLiteral("  ") +
             formatVoiceTime(duration))
    , m_color(std::move(color))
{
    setObjectName(QStringLiteral("voice-note"));
}

QSize VoiceNoteStandIn::sizeHint() const
{
    const PbxTextStyle style = pbxThemeOf(this).text.bodyMedium;
    // Rounded up so that a fractional text width is not cut: 20 + 8 + 95.3 gives 124.
    return QSize(glyph + gap + int(std::ceil(pbxTextWidth(m_text, style))), rowHeight);
}

void VoiceNoteStandIn::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Asked at each paint, so the caller's colour may change between paints; the function must not
    // be empty.
    const QColor color = m_color();
    paintPbxIcon(painter, QRectF(0, (height() - glyph) / 2.0, glyph, glyph), lucide::mic, glyph,
                 color);
    paintPbxLine(painter, QRectF(glyph + gap, 0, width() - glyph - gap, height()), m_text,
                 pbxThemeOf(this).text.bodyMedium.withColor(color));
}

} // namespace halvestra
