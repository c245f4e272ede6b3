/*
 * Paints a reaction as a rounded pill and, if it was given a handler, lets mouse, keyboard and
 * screen reader press it. The constructor decides once, by whether the handler is set, if the chip
 * is a button or plain text. Each way of pressing ends in toggle, which reports the kind and
 * leaves the chip's own count and highlight as they were. Measuring and painting share the same
 * metrics and count style, so the count fits the width asked for.
 */
#include "app/screens/chat/reaction_chip.h"

#include "design/pbx_accessibility.h"
#include "design/pbx_icon.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "features/chat/chat_wording.h"
#include "l10n/app_localizations.h"

#include <QAccessibleActionInterface>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace halvestra {

namespace {

// Sizes in pixels. The padding applies at both ends, the gap between icon and count.
struct ChipMetrics
{
    int height;
    int padding;
    int iconSize;
    int gap;
};

ChipMetrics metricsOf(bool dense)
{
    return dense ? ChipMetrics{24, 8, 13, 4} : ChipMetrics{30, 10, 15, 5};
}

// Tabular figures are equally wide, so a chip keeps its width when its count goes from 11 to 18.
PbxTextStyle countStyle(const PbxTheme &theme, bool dense)
{
    return (dense ? theme.text.labelMedium : theme.text.labelLarge).tabular();
}

} // namespace

char32_t reactionGlyph(ReactionKind kind)
{
    switch (kind) {
    case ReactionKind::agree:
        return lucide::thumbsUp;
    case ReactionKind::done:
        return lucide::check;
    case ReactionKind::thanks:
        return lucide::heart;
    case ReactionKind::seen:
        return lucide::eye;
    case ReactionKind::question:
        return lucide::circleHelp;
    }
    // Reached only by a value outside the enumeration. With no default case, compilers can warn
    // when a new kind isn't handled.
    return lucide::check;
}

ReactionChip::ReactionChip(const Reaction &reaction, std::function<void(ReactionKind)> onToggle,
                           bool dense, QWidget *parent)
    : QWidget(parent)
    , m_reaction(reaction)
    , m_onToggle(std::move(onToggle))
    , m_dense(dense)
{
    setObjectName(QStringLiteral("reaction-chip"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    const AppLocalizations &l10n = AppLocalizations::of(this);
    setAccessibleName(reactionChipLabel(l10n, reaction));
    // Tests the member because the parameter has been moved from. Returning here leaves a
    // display-only chip without focus, hand cursor or press action.
    if (!m_onToggle) {
        setPbxAccessibleRole(this, PbxAccessibleRole::text);
        return;
    }
    setPbxAccessibleRole(this, PbxAccessibleRole::button);
    setPbxAccessibleHint(this, reactionToggleHint(l10n, reaction.kind, reaction.mine));
    setPbxAccessibleAction(this, QAccessibleActionInterface::pressAction(), [this] { toggle(); });
    setPbxAccessibleSelected(this, reaction.mine);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

QSize ReactionChip::sizeHint() const
{
    const ChipMetrics m = metricsOf(m_dense);
    const qreal text =
        pbxTextWidth(QString::number(m_reaction.count), countStyle(pbxThemeOf(this), m_dense));
    // Rounded up so the last digit isn't cut: a dense chip with a count 8.3 wide needs 16 + 13 + 4
    // + 8.3 = 41.3, so 42.
    return QSize(int(std::ceil(m.padding * 2 + m.iconSize + m.gap + text)), m.height);
}

void ReactionChip::paintEvent(QPaintEvent *)
{
    const PbxTheme &theme = pbxThemeOf(this);
    const ChipMetrics m = metricsOf(m_dense);
    const bool mine = m_reaction.mine;
    const qreal border = mine ? 1.5 : 1;
    const QColor fill = mine ? theme.colors.primarySoft : theme.colors.surface;
    const QColor edge = mine ? theme.colors.primary : theme.colors.border;
    const QColor ink = mine ? theme.colors.onPrimarySoft : theme.colors.text;

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen draws half its width on either side of the path, so the outline is moved in by half
    // the border; otherwise the widget's edge would clip it.
    const QRectF pill = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    QPainterPath path;
    path.addRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    painter.fillPath(path, fill);
    painter.setPen(QPen(edge, border));
    painter.drawPath(path);
    // Drawn last of the outlines, so the focus ring lies over the border.
    if (hasFocus()) {
        painter.setPen(QPen(theme.colors.focus, 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), height() / 2.0,
                                height() / 2.0);
    }
    const QRectF icon(m.padding, (height() - m.iconSize) / 2.0, m.iconSize, m.iconSize);
    paintPbxIcon(painter, icon, reactionGlyph(m_reaction.kind), m.iconSize, ink);
    // What is left after icon, gap and padding, plus one pixel of slack taken from the right
    // padding. In a dense chip 42 wide, the count starts at 25 and has 10.
    const QRectF text(icon.right() + m.gap, 0, width() - icon.right() - m.gap - m.padding + 1,
                      height());
    paintPbxLine(painter, text, QString::number(m_reaction.count),
                 countStyle(theme, m_dense).withColor(ink));
}

void ReactionChip::mouseReleaseEvent(QMouseEvent *event)
{
    // Qt keeps sending mouse events to the widget where the button went down, so letting go
    // outside the chip cancels the press.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        toggle();
}

void ReactionChip::keyPressEvent(QKeyEvent *event)
{
    // Without a handler these keys take the default path like others, so a parent can still use
    // them.
    if (m_onToggle && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
                       event->key() == Qt::Key_Enter)) {
        toggle();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The check matters for a display-only chip, since a mouse release gets here without testing for a
// handler.
void ReactionChip::toggle()
{
    // The owner changes the message; this chip is rebuilt from it rather than waiting here.
    if (m_onToggle)
        m_onToggle(m_reaction.kind);
}

} // namespace halvestra
