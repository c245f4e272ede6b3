/*
 * Shows a count as a small pill, either as a widget or painted straight into another widget's
 * painter. Text, size and drawing come from static functions that take the count as an argument,
 * and the widget only feeds them its own fields. Measuring and painting share badgeStyle and
 * textFor, so a change to either moves both together.
 */
#include "design/pbx_count_badge.h"

#include "design/pbx_accessibility.h"
#include "design/pbx_choice_records.h"
#include "design/pbx_icon.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace halvestra {

namespace {

PbxTextStyle badgeStyle(const PbxTheme &theme)
{
    return theme.text.labelSmall.withWeight(600);
}

} // namespace

PbxCountBadge::PbxCountBadge(int count, bool quiet, std::optional<PbxBadgeTone> tone,
                             QWidget *parent)
    : QWidget(parent)
    , m_count(count)
    , m_quiet(quiet)
    , m_tone(tone)
{
    setPbxAccessibleRole(this, PbxAccessibleRole::hidden);
    // The size can be fixed once because the count does not change after construction.
    setFixedSize(sizeHint());
}

QString PbxCountBadge::textFor(int count)
{
    return count < 100 ? QString::number(count) : QStringLiteral("99+");
}

QSizeF PbxCountBadge::sizeFor(int count)
{
    // Measured with the light theme's style, so the size does not depend on a widget or its theme.
    // A text 19.6 wide gives 31.6, rounded to 32; one 6 wide gives 18 and is raised to 20.
    const qreal text = pbxTextWidth(textFor(count), badgeStyle(PbxTheme::light()));
    return QSizeF(std::max<qreal>(20, std::round(text + 12)), 20);
}

PbxBadgeTone PbxCountBadge::effectiveTone() const
{
    return m_tone.value_or(m_quiet ? PbxBadgeTone::quiet : PbxBadgeTone::primary);
}

QSize PbxCountBadge::sizeHint() const
{
    return sizeFor(m_count).toSize();
}

void PbxCountBadge::paint(QPainter &painter, const QRectF &rect, int count, PbxBadgeTone tone,
                          const PbxTheme &theme)
{
    const PbxColors &c = theme.colors;
    QColor fill, text;
    // Each tone needs its own case here, since fill and text have no other default colours.
    switch (tone) {
    case PbxBadgeTone::primary:
        fill = c.primary;
        text = c.onPrimary;
        break;
    case PbxBadgeTone::quiet:
        fill = c.muted;
        text = c.textMuted;
        break;
    case PbxBadgeTone::danger:
        fill = c.dangerSoft;
        text = c.danger;
        break;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath pill;
    pill.addRoundedRect(rect, 10, 10);
    painter.fillPath(pill, fill);
    if (tone == PbxBadgeTone::quiet) {
        // Moving the outline in by half its width keeps the 1 wide stroke inside rect; the radius
        // shrinks from 10 to 9.5 to match.
        painter.setPen(QPen(c.hairline, 1));
        painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 9.5, 9.5);
    }
    paintPbxLine(painter, rect, textFor(count), badgeStyle(theme).withColor(text),
                 Qt::AlignHCenter);
    painter.restore();
}

void PbxCountBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()), m_count, effectiveTone(), pbxThemeOf(this));
}

} // namespace halvestra
