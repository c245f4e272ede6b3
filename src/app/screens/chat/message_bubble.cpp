/*
 * Builds, measures and paints one chat message bubble and opens its actions. The constructor
 * derives the traits and the time text, then creates the child parts from top to bottom; one
 * arranging routine later both measures and places them, so the height reported and the layout
 * agree. Colours, border and shape follow from the traits at painting time. Long press, context
 * menu and accessibility action meet in one method, which hands the bubble and its place on screen
 * to the handler in the setting.
 */
#include "app/screens/chat/message_bubble.h"

#include "app/screens/chat/delivery_status.h"
#include "app/screens/chat/edited_label.h"
#include "app/screens/chat/forwarded_header.h"
#include "app/screens/chat/mentioned_text.h"
#include "app/screens/chat/pending_attachment.h"
#include "app/screens/chat/voice_message_content.h"
#include "app/screens/files/message_attachment.h"
#include "design/pbx_accessibility.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "design/press_hold.h"
#include "features/chat/conversation/mention_tokens.h"
#include "l10n/app_localizations.h"
#include "l10n/date_skeletons.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace halvestra {

namespace {

// Space between the bubble's side edges and its parts; both sides together take 24 from the width.
constexpr int padX = 12;
constexpr int padY = 8;
constexpr int partGap = 4;
constexpr int loneFileWidth = 260;
constexpr qreal tailRadius = 6;

// Walks clockwise from the top edge. The tail corner keeps a small radius of 6 while the other
// three take `radius`.
QPainterPath bubblePath(const QRectF &r, qreal radius, bool own)
{
    // Every corner rounded but the one at the tail: bottom right for own bubbles, else bottom
    // left.
    const qreal bl = own ? radius : tailRadius;
    const qreal br = own ? tailRadius : radius;
    QPainterPath path;
    path.moveTo(r.left() + radius, r.top());
    path.lineTo(r.right() - radius, r.top());
    // Qt counts arc angles anticlockwise from three o'clock, so 90 with a sweep of -90 runs from
    // the top of the corner to its right side. Each box is twice the radius wide, as arcTo takes
    // the whole ellipse.
    path.arcTo(QRectF(r.right() - 2 * radius, r.top(), 2 * radius, 2 * radius), 90, -90);
    path.lineTo(r.right(), r.bottom() - br);
    path.arcTo(QRectF(r.right() - 2 * br, r.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
    path.lineTo(r.left() + bl, r.bottom());
    path.arcTo(QRectF(r.left(), r.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
    path.lineTo(r.left(), r.top() + radius);
    path.arcTo(QRectF(r.left(), r.top(), 2 * radius, 2 * radius), 180, -90);
    path.closeSubpath();
    return path;
}

} // namespace

// The order of the parts is the order in which they are read. A bubble that is not the user's and
// has no author starts with the time.
QString bubbleAccessibleLabel(const AppLocalizations &l10n, const TimelineBubble &bubble,
                              const BubbleTraits &traits, const QString &time)
{
    QStringList parts;
    if (bubble.mine)
        parts << l10n.chatYou();
    else if (bubble.author)
        parts << bubble.author->displayName;
    parts << time;
    if (traits.voice || traits.pendingVoice)
        parts << l10n.chatVoiceMessage();
    if (traits.forwarded)
        parts << l10n.chatForwardedMessageFrom(traits.forwarded->authorName);
    // A deleted bubble is read as the deletion notice, even if it still carries text.
    const QString shown = bubble.deleted
                              ? l10n.chatMessageDeleted()
                              : renderMentionTokens(bubble.text.value_or(QString()),
                                                    bubble.mentions, l10n.chatMentionEveryone());
    parts << shown;
    if (traits.edited)
        parts << l10n.chatEdited();
    // A bubble with files and no text adds an empty part; removing it avoids a stray comma in the
    // spoken label.
    parts.removeAll(QString());
    return parts.join(QStringLiteral(", "));
}

MessageBubble::MessageBubble(const BubbleRow &row, const MessageRowSetting &setting,
                             bool highlighted, QWidget *parent)
    : QWidget(parent)
    , m_bubble(row.bubble)
    , m_setting(setting)
    , m_traits(bubbleTraits(row.bubble, setting.desktop, setting.inThread(), setting.location))
    , m_highlighted(highlighted)
    , m_hold(new PressHold(this))
{
    setObjectName(QStringLiteral("message-bubble"));
    const AppLocalizations &l10n = AppLocalizations::of(this);
    // Has to be set before build(), because the meta line takes its time text from it.
    m_time = formatSkeleton(l10n, m_bubble.createdAt.toDateTime().toLocalTime(), DateSkeleton::Hm);
    build(row);
    setPbxAccessibleRole(this, PbxAccessibleRole::container);
    setAccessibleName(bubbleAccessibleLabel(l10n, m_bubble, m_traits, m_time));
    // Own deleted messages have no actions left either, so no deleted bubble offers them.
    if (!m_traits.deleted) {
        setPbxAccessibleAction(this, l10n.chatShowActions(), [this] { openActions(); });
        // Tab focus lets the keyboard reach the bubble, so that the menu key has a target. A
        // deleted bubble is skipped by Tab.
        setFocusPolicy(Qt::TabFocus);
    }
    connect(m_hold, &PressHold::longPressed, this, [this] { openActions(); });
}

// The text, time and fill colours test in the same order: deleted first, then filled, then the
// plain case. A deleted bubble is therefore muted even when its traits also say filled.
QColor MessageBubble::textColor() const
{
    const PbxColors &c = pbxColorsOf(this);
    return m_traits.deleted ? c.textMuted : m_traits.filled ? c.onOwnBubble : c.text;
}

QColor MessageBubble::timeColor() const
{
    const PbxColors &c = pbxColorsOf(this);
    return m_traits.deleted ? c.textMuted : m_traits.filled ? c.onOwnBubbleMuted : c.textMuted;
}

QColor MessageBubble::fill() const
{
    const PbxColors &c = pbxColorsOf(this);
    return m_traits.deleted ? QColor(Qt::transparent) : m_traits.filled ? c.ownBubble : c.surface;
}

// The first match wins, so a failed bubble that is also highlighted shows the 1.5 wide danger
// border and not the focus border. A filled bubble in none of the first three states has width 0,
// which paintEvent takes as no outline.
std::pair<qreal, QColor> MessageBubble::border() const
{
    const PbxColors &c = pbxColorsOf(this);
    if (m_traits.failed)
        return {1.5, c.danger};
    if (m_highlighted)
        return {2, c.focus};
    if (m_traits.openInPanel)
        return {1.5, c.primary};
    if (m_traits.filled)
        return {0, QColor()};
    return {1, c.border};
}

// Appends to `m_parts` in the order in which arrange() stacks them from the top. The parts are
// children of the bubble, which owns them; the list only points at them.
void MessageBubble::build(const BubbleRow &row)
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const auto text = [this] { return textColor(); };
    const std::optional<Message> &m = m_bubble.message;
    if (m_traits.forwarded)
        m_parts << new ForwardedHeader(*m_traits.forwarded, timeColor(), this);
    // A voice note takes the place of the attachments, and a deleted bubble shows neither.
    if (m_traits.voice) {
        m_parts << new VoiceMessageContent(*m_setting.container, *m, m_traits.filled, this);
    } else if (!m_traits.deleted) {
        for (const NodeRef &node : m_bubble.attachments)
            m_parts << new MessageAttachment(*m_setting.container, node, text, m_traits.loneFile,
                                             this);
    }
    for (const OutboxAttachment &upload : m_bubble.uploads)
        m_parts << new PendingAttachment(*m_setting.container, upload, m_traits.pendingVoice, text,
                                         this);
    const QString shown =
        m_traits.deleted ? l10n.chatMessageDeleted() : m_bubble.text.value_or(QString());
    // Without text `m_text` stays null, so text() can return null and no part is treated as text
    // when widths are worked out.
    if (!shown.isEmpty()) {
        const bool desktop = m_setting.desktop;
        m_text = new MentionedText(
            {.text = shown,
             .mentions = m_bubble.mentions,
             .selfId = m_setting.myActorId,
             .own = m_traits.filled,
             .italic = m_traits.deleted},
            [this, desktop](const PbxTheme &theme) {
                // Runs with the theme it is given, so size and colour are not fixed at
                // construction: 14 on a line height of 20 on the desktop, else 15 on 21.
                const PbxTextStyle large = theme.text.bodyLarge;
                return (desktop ? large.resized(14, 20) : large.resized(15, 21))
                    .withColor(textColor());
            },
            this);
        // The bubble's own label already contains this text; left visible to assistive technology
        // it would be read twice.
        setPbxAccessibleRole(m_text, PbxAccessibleRole::hidden);
        m_parts << m_text;
    }
    m_meta = metaLine(row);
    if (m_meta)
        m_parts << m_meta;
}

QWidget *MessageBubble::metaLine(const BubbleRow &row)
{
    // A null result means no meta line at all: for a failed bubble, and for a lone file that does
    // not start a run.
    if (m_traits.failed || (m_traits.loneFile && !row.startsRun))
        return nullptr;
    auto *line = new QWidget(this);
    line->setObjectName(QStringLiteral("meta-line"));
    auto *layout = new QHBoxLayout(line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    // The leading stretch pushes the edited mark and the time or status to the right end of the
    // line.
    layout->addStretch(1);
    if (m_traits.edited)
        layout->addWidget(new EditedLabel(*m_bubble.message, timeColor(), line), 0,
                          Qt::AlignVCenter);
    const bool status = m_traits.own && row.showsStatus;
    if (status) {
        const QString key = m_bubble.key;
        // The handler and the key are copied into the callback, which then needs nothing from the
        // bubble. The setting may hold no handler, hence the test before the call.
        auto retry = m_setting.onRetry;
        layout->addWidget(new DeliveryStatus(
                              m_bubble, m_setting.conversation, m_time, m_setting.desktop,
                              [this] { return timeColor(); },
                              [retry, key] {
                                  if (retry)
                                      retry(key);
                              },
                              line),
                          0, Qt::AlignVCenter);
    } else {
        const bool desktop = m_setting.desktop;
        auto *time = newPbxText(m_time, [this, desktop](const PbxTheme &theme) {
            const PbxTextStyle small = theme.text.bodySmall;
            return (desktop ? small.resized(11, small.lineHeight()) : small).withColor(timeColor());
        });
        time->setObjectName(QStringLiteral("message-time"));
        // The text is made without a parent; adding it to the layout makes it a child of the line.
        layout->addWidget(time, 0, Qt::AlignVCenter);
    }
    // Only an own bubble's delivery status is read on its own; the rest is in the label.
    if (!status)
        setPbxAccessibleRole(line, PbxAccessibleRole::hidden);
    return line;
}

// Takes the widest part plus padding, capped at the maximum. With a maximum of 300 the inside is
// 276: a widest part of 100 gives 124, one of 400 gives 300.
int MessageBubble::preferredWidth(int maxWidth) const
{
    if (m_traits.loneFile)
        return std::min(loneFileWidth, maxWidth);
    // At least 1, so a maximum narrower than the padding never asks the text to wrap at zero or
    // less.
    const int inner = std::max(1, maxWidth - 2 * padX);
    int widest = 0;
    for (QWidget *part : m_parts) {
        // Text is measured by its widest line once wrapped at the inner width, which lets the
        // bubble shrink around it; other parts give their size hint.
        const int w = part == m_text ? m_text->widestLine(inner) : part->sizeHint().width();
        widest = std::max(widest, w);
    }
    return std::min(maxWidth, std::min(widest, inner) + 2 * padX);
}

// Returns the full height and moves the parts only when `place` is true. Two parts of heights 20
// and 16 give 8 + 20 + 4 + 16 + 8 = 56, with tops at 8 and 32.
int MessageBubble::arrange(int width, bool place) const
{
    const int inner = std::max(1, width - 2 * padX);
    int y = padY;
    for (qsizetype i = 0; i < m_parts.size(); ++i) {
        QWidget *part = m_parts[i];
        if (i > 0)
            y += partGap;
        // The meta line must span the full inner width, or its leading stretch could not carry the
        // time to the right edge. Parts outside these cases keep their own width, capped at the
        // inside.
        const bool stretch =
            m_traits.fitText || part == m_text || part == m_meta || m_traits.loneFile;
        const int w = stretch ? inner : std::min(inner, part->sizeHint().width());
        // Asked with the width the part really gets, since wrapped text grows taller as it
        // narrows.
        const int h =
            part->hasHeightForWidth() ? part->heightForWidth(w) : part->sizeHint().height();
        if (place)
            part->setGeometry(padX, y, w, h);
        y += h;
    }
    return y + padY;
}

int MessageBubble::heightForWidth(int width) const
{
    return arrange(width, false);
}

QSize MessageBubble::sizeHint() const
{
    // A limit so large that text is in effect measured unwrapped; the height is then taken for the
    // resulting width.
    const int w = preferredWidth(QWIDGETSIZE_MAX / 2);
    return QSize(w, heightForWidth(w));
}

bool MessageBubble::event(QEvent *event)
{
    // A part whose size changed (a file's picture that arrived) asks for room: the bubble lays
    // its parts out again and asks its row for the new height.
    if (event->type() == QEvent::LayoutRequest) {
        // Done here because no resize event follows when the bubble itself keeps its size.
        arrange(width(), true);
        updateGeometry();
    }
    return QWidget::event(event);
}

void MessageBubble::resizeEvent(QResizeEvent *)
{
    arrange(width(), true);
}

void MessageBubble::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto [borderWidth, borderColor] = border();
    // A stroke is centred on its path, so the path moves in by half the width to keep the outline
    // inside the widget. A border of 2 gives an inset of 1 and covers 0 to 2.
    const qreal inset = borderWidth / 2;
    const qreal radius = m_traits.loneFile ? 16 : m_setting.desktop ? 16 : 18;
    const QPainterPath path =
        bubblePath(QRectF(rect()).adjusted(inset, inset, -inset, -inset), radius, m_traits.own);
    painter.fillPath(path, fill());
    if (borderWidth > 0) {
        painter.setPen(QPen(borderColor, borderWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    }
}

// Each way of opening the actions ends here, so these checks hold for all of them. A bubble
// without a usable place on screen opens nothing.
void MessageBubble::openActions()
{
    if (m_traits.deleted || !m_setting.onActions)
        return;
    if (const auto anchor = anchorOf(this))
        m_setting.onActions(m_bubble, *anchor);
}

void MessageBubble::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && !m_traits.deleted) {
        // Kept in the bubble's own coordinates as the origin from which mouseMoveEvent measures.
        m_pressAt = event->position().toPoint();
        m_hold->start();
    }
    QWidget::mousePressEvent(event);
}

void MessageBubble::mouseMoveEvent(QMouseEvent *event)
{
    // A press that moves is a drag or a scroll, not a hold.
    if ((event->position().toPoint() - m_pressAt).manhattanLength() >=
        QApplication::startDragDistance())
        m_hold->cancel();
    QWidget::mouseMoveEvent(event);
}

void MessageBubble::mouseReleaseEvent(QMouseEvent *event)
{
    // Letting go before the hold has fired must not open the actions later.
    m_hold->cancel();
    m_hold->reset();
    QWidget::mouseReleaseEvent(event);
}

void MessageBubble::contextMenuEvent(QContextMenuEvent *event)
{
    // A right click and the menu key stand for the long press on a desktop.
    openActions();
    // Accepted even when nothing opened, so the event does not travel on to a parent widget.
    event->accept();
}

// Gives the bubble's rectangle in global coordinates, so a surface with another parent can map it
// into its own. A null, hidden or empty bubble has no anchor.
std::optional<BubbleAnchor> anchorOf(QWidget *bubble)
{
    if (!bubble || !bubble->isVisible() || bubble->size().isEmpty())
        return std::nullopt;
    return BubbleAnchor{bubble, QRect(bubble->mapToGlobal(QPoint(0, 0)), bubble->size())};
}

} // namespace halvestra
