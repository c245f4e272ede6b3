/*
 * Paints one step of a vertical timeline without child widgets. The constructor derives the fixed
 * height and the spoken name from the texts and flags, and paintEvent() draws within that height.
 * Steps stacked without spacing form one unbroken line.
 */
#include "app/screens/history/desktop_timeline_step.h"

#include "design/pbx_accessibility.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"

#include <QPainter>

namespace halvestra {

namespace {

constexpr int kTimeColumn = 76;
constexpr int kLineX = kTimeColumn + 8;
constexpr int kTextX = kLineX + 18;
constexpr int kDotTop = 6;
constexpr int kDot = 10;
// Part of the widget's own height, so the line runs on through the gap.
constexpr int kGapAfter = 16;

} // namespace

DesktopTimelineStep::DesktopTimelineStep(std::optional<QString> time, const QString &title,
                                         std::optional<QString> detail, Flags flags,
                                         QWidget *parent)
    : QWidget(parent)
    , m_time(std::move(time))
    , m_title(title)
    , m_detail(std::move(detail))
    , m_flags(flags)
{
    QStringList spoken;
    if (m_time)
        spoken << *m_time;
    spoken << m_title;
    if (m_detail)
        spoken << *m_detail;
    setAccessibleName(spoken.join(QStringLiteral(", ")));
    setPbxAccessibleRole(this, PbxAccessibleRole::text);
    // A middle step with a detail is 44 + 16 = 60 high, a last step without one 24.
    setFixedHeight((m_detail ? 44 : 24) + (flags.last ? 0 : kGapAfter));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DesktopTimelineStep::paintEvent(QPaintEvent *)
{
    const PbxTheme &theme = pbxThemeOf(this);
    const PbxColors &c = theme.colors;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A step that is both first and last gets a line from 6 to 6, so only the dot shows.
    const int lineTop = m_flags.first ? kDotTop : 0;
    const int lineBottom = m_flags.last ? kDotTop : height();
    painter.fillRect(QRectF(kLineX - 0.5, lineTop, 1, lineBottom - lineTop), c.border);
    const QRectF dot(kLineX - kDot / 2.0, kDotTop, kDot, kDot);
    if (m_flags.done) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(c.textMuted);
    } else {
        painter.setPen(QPen(c.primary, 2));
        painter.setBrush(c.surface);
    }
    // The 2 px pen is centred on the outline, so the inset of 1 keeps the ring within kDot.
    painter.drawEllipse(dot.adjusted(1, 1, -1, -1));
    if (m_time) {
        const PbxTextStyle style = theme.text.bodySmall.tabular().withColor(c.textMuted);
        paintPbxLine(painter, QRectF(0, 0, kTimeColumn, 22), *m_time, style);
    }
    paintPbxLine(painter, QRectF(kTextX, 0, width() - kTextX, 22), m_title,
                 theme.text.bodyMedium.withWeight(600));
    if (m_detail)
        paintPbxLine(painter, QRectF(kTextX, 22, width() - kTextX, 20), *m_detail,
                     theme.text.bodySmall.withColor(c.textMuted));
}

} // namespace halvestra
