/*
 * Paints a fixed-size mark for a person or thing: a filled circle or rounded square holding an
 * icon or a single initial, with an optional presence mark at the lower right. The static helpers
 * derive font size, corner radius and presence measures from the avatar size, and overhang,
 * sizeHint and paintEvent build on them. The setters store state and schedule a repaint;
 * setPresence also resizes the widget. Colours are taken from the theme at paint time.
 */
#include "design/pbx_avatar.h"
#include "design/presence_mark.h"

#include "design/presence_mark.h"

#include "design/pbx_accessibility.h"
#include "design/pbx_icon.h"
#include "design/pbx_theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

#include <cmath>

namespace halvestra {

// Words without a letter are skipped, but the result is the chosen word's first code point even if
// that is not a letter: "42 Ann" gives "A", while "(ann)" gives "(". A name without letters gives
// an empty string, which makes paintEvent draw an icon.
QString PbxAvatar::initialsOf(const QString &name)
{
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    const QStringList words = name.trimmed().split(spaces, Qt::SkipEmptyParts);
    for (const QString &word : words) {
        const QList<uint> codePoints = word.toUcs4();
        const bool hasLetter = std::any_of(codePoints.begin(), codePoints.end(),
                                           [](uint cp) { return QChar::isLetter(char32_t(cp)); });
        if (!hasLetter)
            continue;
        const char32_t first = char32_t(codePoints.first());
        return QString::fromUcs4(&first, 1).toUpper();
    }
    return QString();
}

// The two formulas nearly meet at the threshold: 48 gives 16 and 49 gives 16.66.
qreal PbxAvatar::initialFontSize(int a)
{
    return a > 48 ? 0.34 * a : a / 4.0 + 4;
}

// The clamp keeps the mark between 11 and 14 whatever the avatar size: 40 gives 12, 100 gives 14.
int PbxAvatar::presenceSize(int a)
{
    return int(std::lround(std::clamp(0.3 * a, 11.0, 14.0)));
}

qreal PbxAvatar::presenceRing(int a)
{
    return presenceSize(a) == 14 ? 2.5 : 2;
}

qreal PbxAvatar::squareRadius(int a)
{
    return (a >= 72 ? 0.24 : 0.28) * a;
}

PbxAvatar::PbxAvatar(int size, QWidget *parent)
    : QWidget(parent)
    , m_size(size)
{
    setPbxAccessibleRole(this, PbxAccessibleRole::hidden);
    setFixedSize(sizeHint());
}

void PbxAvatar::setName(const QString &name)
{
    m_name = name;
    update();
}

void PbxAvatar::setIcon(char32_t glyph)
{
    m_icon = glyph;
    update();
}

void PbxAvatar::setSquare(bool on)
{
    m_square = on;
    update();
}

void PbxAvatar::setPresence(std::optional<PresenceShape> presence)
{
    m_presence = presence;
    setFixedSize(sizeHint());
    update();
}

void PbxAvatar::setTone(PbxAvatarTone tone)
{
    m_tone = tone;
    update();
}

int PbxAvatar::overhang() const
{
    // The presence ring reaches 1 + r beyond the corner; the view grows by it so nothing is cut.
    return m_presence ? int(std::ceil(1 + presenceRing(m_size))) : 0;
}

QSize PbxAvatar::sizeHint() const
{
    return QSize(m_size + overhang(), m_size + overhang());
}

void PbxAvatar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const PbxTheme &theme = pbxThemeOf(this);
    const PbxColors &c = theme.colors;
    const qreal a = m_size;
    QColor fill, content;
    switch (m_tone) {
    case PbxAvatarTone::muted:
        fill = c.muted;
        content = c.text;
        break;
    case PbxAvatarTone::primary:
        fill = c.primarySoft;
        content = c.onPrimarySoft;
        break;
    case PbxAvatarTone::onBrand:
        fill = c.brandFill;
        content = c.onBrand;
        break;
    }
    const QRectF box(0, 0, a, a);
    QPainterPath shape;
    if (m_square)
        shape.addRoundedRect(box, squareRadius(m_size), squareRadius(m_size));
    else
        shape.addEllipse(box);
    painter.fillPath(shape, fill);
    // Insetting by half the 1-wide pen keeps the stroke inside box, and the radius shrinks by the
    // same half to stay parallel to the filled edge.
    auto outline = [&](const QColor &color) {
        QPainterPath edge;
        const QRectF inner = box.adjusted(0.5, 0.5, -0.5, -0.5);
        if (m_square)
            edge.addRoundedRect(inner, squareRadius(m_size) - 0.5, squareRadius(m_size) - 0.5);
        else
            edge.addEllipse(inner);
        painter.setPen(QPen(color, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(edge);
    };
    if (m_tone == PbxAvatarTone::onBrand)
        outline(c.brandBorder);
    const QString initial = m_name.isEmpty() ? QString() : initialsOf(m_name);
    // An icon from setIcon wins over the name; with neither an icon nor an initial, the user glyph
    // is drawn.
    if (m_icon || initial.isEmpty()) {
        const QColor iconColor = m_tone == PbxAvatarTone::muted ? c.textMuted : content;
        paintPbxIcon(painter, box, m_icon ? m_icon : lucide::user, 0.45 * a, iconColor);
    } else {
        PbxTextStyle style;
        style.size = initialFontSize(m_size);
        style.weight = 600;
        style.height = 1.0;
        style.letterSpacing = m_size >= 72 ? -0.5 : 0;
        style.color = content;
        QFont font = style.font();
        painter.setFont(font);
        painter.setPen(content);
        painter.drawText(box, Qt::AlignCenter, initial);
    }
    if (m_tone == PbxAvatarTone::muted)
        outline(c.hairline);
    if (m_presence) {
        const qreal m = presenceSize(m_size);
        const qreal r = presenceRing(m_size);
        const qreal outer = m + 2 * r;
        // For size 40 the mark is 12, the ring 2 and outer 16, so the ring runs from 27 to 43,
        // exactly the widget's edge. The mark inside it ends at 41, one past the avatar's box.
        const QRectF ring(a + 1 + r - outer, a + 1 + r - outer, outer, outer);
        painter.setPen(Qt::NoPen);
        painter.setBrush(c.background);
        painter.drawEllipse(ring);
        paintPresenceMark(painter, ring.adjusted(r, r, -r, -r), *m_presence, c.background, c);
    }
}

} // namespace halvestra
