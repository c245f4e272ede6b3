/*
 * Builds and places the widgets around one message bubble without a Qt layout. build() creates the
 * children that the row's state calls for, and arrange() stacks them downwards, either measuring
 * or moving them. heightForWidth() and the placing calls go through the same arrange(), so the
 * height told to the list matches the height the children take. setRow() throws the children away
 * and starts again from build(), so no widget carries anything over from an earlier state.
 */
#include "app/screens/chat/message_row.h"

#include "app/screens/chat/delivery_status.h"
#include "app/screens/chat/message_bubble.h"
#include "app/screens/chat/reaction_chips.h"
#include "app/screens/chat/replied_in_thread.h"
#include "app/screens/chat/thread_link.h"
#include "design/name_and_number.h"
#include "design/pbx_button.h"
#include "design/pbx_theme.h"
#include "l10n/app_localizations.h"
#include "l10n/date_skeletons.h"

namespace halvestra {

namespace {

constexpr int sidePadding = 16;
// Space above the first widget of a row that starts a run. A row inside a run has rowGap there
// instead, and rowGap also closes the row at the bottom.
constexpr int runGap = 10;
constexpr int rowGap = 2;
constexpr int lineGap = 4;

} // namespace

MessageRow::MessageRow(const BubbleRow &row, const MessageRowSetting &setting, bool highlighted,
                       QWidget *parent)
    : QWidget(parent)
    , m_row(row)
    , m_setting(setting)
{
    setObjectName(QStringLiteral("message-row"));
    build(highlighted);
}

// Pointers taken earlier from bubble(), failedStatus() or authorLine() are dead after this call
// and have to be fetched again.
void MessageRow::setRow(const BubbleRow &row, const MessageRowSetting &setting, bool highlighted)
{
    m_row = row;
    m_setting = setting;
    // Deleted at once rather than with deleteLater(), or the loop below that shows the direct
    // children would find the old ones as well.
    const QList<QWidget *> old = findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *child : old)
        delete child;
    // build() sets these two under conditions, so a value left here could point to a deleted
    // widget. m_bubble needs no reset because build() replaces it unconditionally.
    m_author = nullptr;
    m_failed = nullptr;
    m_extras.clear();
    build(highlighted);
    // Qt keeps children hidden when they are added to a parent that is already on the screen,
    // until they are shown.
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        child->show();
    // The row may keep its size, and then no resize event would come to place the new children.
    arrange(width(), true);
    updateGeometry();
}

// The share applies to what is left between the side paddings: a 480 px desktop row gives (480 -
// 32) * 0.72 = 322 px, or 403 px in a thread. A row narrower than the paddings still yields 1,
// never zero or less.
int MessageRow::maxBubbleWidth(int width) const
{
    const qreal share = m_setting.desktop ? (m_setting.inThread() ? 0.9 : 0.72) : 0.8;
    return std::max(1, int((width - 2 * sidePadding) * share));
}

void MessageRow::build(bool highlighted)
{
    const TimelineBubble &b = m_row.bubble;
    const AppLocalizations &l10n = AppLocalizations::of(this);
    if (m_setting.group() && !b.mine && m_row.startsRun && b.author) {
        m_author = new NameAndNumber(
            b.author->displayName, m_setting.desktop ? std::nullopt : b.author->numberLabel,
            [](const PbxTheme &theme) {
                return theme.text.labelSmall.withWeight(600).withColor(theme.colors.textMuted);
            },
            this);
        m_author->setObjectName(QStringLiteral("author-line"));
    }
    // Comes before the failed line, which is built from the traits and time text that the bubble
    // works out.
    m_bubble = new MessageBubble(m_row, m_setting, highlighted, this);
    if (m_bubble->traits().failed) {
        const QString time = m_bubble->timeText();
        const QString key = b.key;
        auto retry = m_setting.onRetry;
        m_failed = new DeliveryStatus(
            b, m_setting.conversation, time, m_setting.desktop,
            [this] { return pbxColorsOf(this).danger; },
            [retry, key] {
                if (retry)
                    retry(key);
            },
            this);
    }
    const std::optional<Message> &m = b.message;
    if (!m || b.deleted)
        return;
    const auto onReact = m_setting.onReact;
    // The handlers keep their own copy of the message, because b refers into m_row, which setRow()
    // overwrites.
    const Message message = *m;
    const auto open = [this, message] {
        if (m_setting.onOpenThread)
            m_setting.onOpenThread(message);
    };
    if (!m->reactions.isEmpty()) {
        std::function<void(ReactionKind)> toggle;
        if (onReact)
            toggle = [onReact, message](ReactionKind kind) { onReact(message, kind); };
        m_extras << new ReactionChips(m->reactions, toggle, this);
    }
    // In a thread's own list onOpenThread is empty and the link would lead nowhere.
    if (m->thread && !m_setting.inThread()) {
        if (m_setting.desktop) {
            const qint64 n = m->thread->replyCount;
            auto *button =
                new PbxButton(PbxButtonKind::text,
                              m_bubble->traits().openInPanel ? l10n.chatRepliesOpenInPanel(n)
                                                             : l10n.chatRepliesInThread(n),
                              this);
            button->setObjectName(QStringLiteral("thread-button"));
            button->setSmall(true);
            connect(button, &QAbstractButton::clicked, this, open);
            m_extras << button;
        } else {
            m_extras << new ThreadLink(*m->thread, m_setting.now, open, this);
        }
    }
    if (m->threadRootId && !m_setting.inThread())
        m_extras << new RepliedInThread(open, this);
}

// With place false it only measures; the returned height covers the gaps above and below. Own
// items are measured from the right edge: in a 480 px row a 200 px bubble starts at 480 - 16 - 200
// = 264.
int MessageRow::arrange(int width, bool place) const
{
    const bool own = m_row.bubble.mine;
    const int maxWidth = maxBubbleWidth(width);
    const auto placeAt = [&](QWidget *w, int y, int itemWidth, int height) {
        const int x = own ? width - sidePadding - itemWidth : sidePadding;
        if (place)
            w->setGeometry(x, y, itemWidth, height);
    };
    int y = m_row.startsRun ? runGap : rowGap;
    if (m_author) {
        const QSize hint = m_author->sizeHint();
        placeAt(m_author, y, std::min(hint.width(), maxWidth), hint.height());
        y += hint.height() + 2;
    }
    const int bubbleWidth = m_bubble->preferredWidth(maxWidth);
    const int bubbleHeight = m_bubble->heightForWidth(bubbleWidth);
    placeAt(m_bubble, y, bubbleWidth, bubbleHeight);
    y += bubbleHeight;
    if (m_failed) {
        // As wide as its words ask, up to the bubble's share; longer reasons wrap.
        const int w = std::min(maxWidth, m_failed->sizeHint().width());
        const int h = m_failed->heightForWidth(w);
        y += lineGap;
        placeAt(m_failed, y, w, h);
        y += h;
    }
    // The desktop puts the reactions and the thread button on one line when both fit.
    int lineLeft = 0;
    // Zero means that no extra has been placed yet, which keeps a leading thread button from being
    // set beside the bubble.
    int lineHeight = 0;
    int lineTop = y;
    for (QWidget *extra : m_extras) {
        const int w = std::min(extra->sizeHint().width(), maxWidth);
        const int h =
            extra->hasHeightForWidth() ? extra->heightForWidth(w) : extra->sizeHint().height();
        // With a limit of 322 px, 150 px of reactions and a 160 px button need 150 + 4 + 160 = 314
        // and share the line; a 170 px button needs 324 and goes below.
        const bool sameLine = m_setting.desktop && lineHeight > 0 &&
                              qobject_cast<PbxButton *>(extra) &&
                              lineLeft + lineGap + w <= maxWidth;
        if (sameLine) {
            if (place) {
                // Own rows grow towards the left, so the button lands on the inner side of the
                // reactions.
                const int x = own ? width - sidePadding - lineLeft - lineGap - w
                                  : sidePadding + lineLeft + lineGap;
                extra->setGeometry(x, lineTop, w, h);
            }
            lineLeft += lineGap + w;
            lineHeight = std::max(lineHeight, h);
            y = lineTop + lineHeight;
            continue;
        }
        lineTop = y + lineGap;
        placeAt(extra, lineTop, w, h);
        lineLeft = w;
        lineHeight = h;
        y = lineTop + h;
    }
    return y + rowGap;
}

int MessageRow::heightForWidth(int width) const
{
    return arrange(width, false);
}

QSize MessageRow::sizeHint() const
{
    return QSize(480, heightForWidth(480));
}

// The row has no layout, so Qt posts the LayoutRequest to the row itself when a visible child
// calls updateGeometry().
bool MessageRow::event(QEvent *event)
{
    // The bubble's height changed: place it again and tell the list.
    if (event->type() == QEvent::LayoutRequest) {
        arrange(width(), true);
        updateGeometry();
    }
    return QWidget::event(event);
}

void MessageRow::resizeEvent(QResizeEvent *)
{
    arrange(width(), true);
}

} // namespace halvestra
