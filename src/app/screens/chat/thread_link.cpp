/*
 * Turns a thread summary into two texts, a reply count and the time of the last reply, and paints
 * them after an icon as one clickable line. The texts are built once at construction, the time
 * worded against the given now, so a new reply or a later now needs a new link. Clicks and the
 * accessible press action both reach onOpen through the clicked signal.
 */
#include "app/screens/chat/thread_link.h"

#include "design/pbx_accessibility.h"
#include "design/pbx_icon.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/list_times.h"

#include <QAccessibleActionInterface>
#include <QPainter>

#include <cmath>

namespace halvestra {

namespace {

constexpr int glyphSize = 16;
constexpr int glyphGap = 6;
constexpr int tapHeight = 40;

PbxTextStyle countStyle(const PbxTheme &theme)
{
    return theme.text.labelMedium.withWeight(600).withColor(theme.colors.primary);
}

// Shared by sizeHint and paintEvent, like countStyle, so the text is measured in the style it is
// painted in.
PbxTextStyle timeStyle(const PbxTheme &theme)
{
    return theme.text.labelMedium.tabular().withColor(theme.colors.textMuted);
}

} // namespace

ThreadLink::ThreadLink(const ThreadSummary &summary, const QDateTime &now,
                       std::function<void()> onOpen, QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("thread-link"));
    const AppLocalizations &l10n = AppLocalizations::of(this);
    m_count = l10n.chatThreadReplies(double(summary.replyCount));
    m_time = l10n.chatThreadLastReply(formatListTime(l10n, summary.lastReplyAt.toDateTime(), now));
    // The line is painted in two pieces, so the button's label joins both into one text.
    setUpPbxPaintedButton(this, m_count + QStringLiteral(", ") + m_time);
    setPbxAccessibleHint(this, l10n.chatOpenThread());
    setPbxAccessibleAction(this, QAccessibleActionInterface::pressAction(), [this] { click(); });
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [onOpen] { onOpen(); });
}

QSize ThreadLink::sizeHint() const
{
    const PbxTheme &theme = pbxThemeOf(this);
    const qreal width = glyphSize + glyphGap + pbxTextWidth(m_count, countStyle(theme)) +
                        pbxTextWidth(QStringLiteral("  ") + m_time, timeStyle(theme));
    return QSize(int(std::ceil(width)), tapHeight);
}

// Only the icon must fit, so a narrow layout may shrink the line and leave paintEvent to cut the
// texts.
QSize ThreadLink::minimumSizeHint() const
{
    return QSize(glyphSize + glyphGap, tapHeight);
}

void ThreadLink::paintEvent(QPaintEvent *)
{
    const PbxTheme &theme = pbxThemeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintPbxIcon(painter, QRectF(0, (height() - glyphSize) / 2.0, glyphSize, glyphSize),
                 lucide::messagesSquare, glyphSize, theme.colors.primary);
    // One line: the count, then the time in the space left, each cut with an ellipsis.
    const qreal left = glyphSize + glyphGap;
    // The count takes its room first. At a width of 60 it gets at most 60 - 22 = 38; a longer
    // count fills that, timeLeft becomes 60 and the time is not painted at all.
    const qreal countWidth = std::min(pbxTextWidth(m_count, countStyle(theme)) + 1, width() - left);
    paintPbxLine(painter, QRectF(left, 0, countWidth, height()), m_count, countStyle(theme));
    const qreal timeLeft = left + countWidth;
    if (timeLeft < width())
        paintPbxLine(painter, QRectF(timeLeft, 0, width() - timeLeft, height()),
                     QStringLiteral("  ") + m_time, timeStyle(theme));
    if (hasFocus()) {
        painter.setPen(QPen(theme.colors.focus, 2));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
    }
}

} // namespace halvestra
