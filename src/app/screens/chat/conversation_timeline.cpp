/*
 * Draws a conversation's messages, days and calls as a scrolling list that keeps widgets just for
 * rows near the view. A refresh merges the provider states into rows, updates the widgets already
 * built and lays them out; scrolling changes an offset and lays out again. Positions are reckoned
 * from one placing row, whose bottom edge stands m_offset below the view's bottom edge, so rows
 * added elsewhere do not move the picture. A second key, the anchor, marks the newest row while at
 * the bottom and afterwards tells what has arrived since.
 */
#include "app/screens/chat/conversation_timeline.h"

#include "app/screens/chat/chat_call_event_row.h"
#include "app/screens/chat/day_separator.h"
#include "app/screens/chat/message_row.h"
#include "app/screens/chat/thread_skeleton.h"
#include "design/pbx_button.h"
#include "design/pbx_icon.h"
#include "design/pbx_spinner.h"
#include "features/chat/calls/conversation_calls_controller.h"
#include "features/chat/chat_controller.h"
#include "features/chat/collaboration_controller.h"
#include "features/chat/conversation/conversation_controller.h"
#include "features/chat/outbox/chat_outbox.h"
#include "l10n/app_localizations.h"
#include "runtime/async/unawaited.h"
#include "runtime/clock/app_clock.h"
#include "runtime/clock/app_clock_provider.h"
#include "runtime/navigation/route_requests.h"
#include "runtime/navigation/routes.h"
#include "runtime/platform_capabilities.h"
#include "runtime/providers/provider_container.h"

#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWheelEvent>

namespace halvestra {

namespace {

// Rows within this many view heights above and below the view have widgets.
constexpr int builtScreens = 2;
// Older messages are asked for once the oldest row's top is no more than this far above the view's
// top edge.
constexpr qreal olderZone = 320;
// The list still counts as at the bottom while the newest row ends no more than this far below the
// view.
constexpr qreal bottomZone = 32;
// Height kept free above the oldest row while older messages load.
constexpr int spinnerRow = 48;
constexpr int floatingGap = 12;
// One wheel notch (120 eighths of a degree) scrolls this far.
constexpr qreal notchPixels = 60;

} // namespace

ConversationTimeline::ConversationTimeline(ProviderContainer &container, QString conversationId,
                                           QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_conversationId(std::move(conversationId))
    , m_spinner(new PbxSpinner(this))
    , m_skeleton(new ThreadSkeleton(this))
{
    setObjectName(QStringLiteral("conversation-timeline"));
    setFocusPolicy(Qt::WheelFocus);
    m_spinner->hide();
    const AppLocalizations &l10n = AppLocalizations::of(this);
    // Both buttons are direct children outside any layout, so updateFloatingButton() has to size,
    // place and raise them itself.
    const auto floating = [this](const QString &label, const char *name) {
        auto *button = new PbxButton(PbxButtonKind::filled, label, this);
        button->setObjectName(QString::fromLatin1(name));
        button->setSmall(true);
        button->setGlyph(lucide::arrowDown);
        button->hide();
        return button;
    };
    m_latest = floating(l10n.chatGoToLatest(), "go-to-latest");
    m_newMessages = floating(l10n.chatNewMessages(), "new-messages");
    connect(m_latest, &QAbstractButton::clicked, this, [this] {
        // Forgets the last jump, so a later jump to the same message is anchored again. The view
        // goes to the bottom of the rows it has without waiting for the load; being at the bottom,
        // it then follows the newest row as pages arrive.
        m_jumpShown.reset();
        unawaited(
            m_container.read(conversationControllerProvider(m_conversationId))->returnToLatest(),
            ignoreTaskError);
        goToBottom();
    });
    connect(m_newMessages, &QAbstractButton::clicked, this, [this] { goToBottom(); });

    const auto changed = [this](const auto &) { scheduleRefresh(); };
    container.watch(this, conversationControllerProvider(m_conversationId), changed);
    container.watch(this, conversationCallsProvider(m_conversationId), changed);
    container.watch(this, chatControllerProvider, changed);
    container.watch(this, collaborationProvider, changed);
    refresh();
}

ConversationTimeline::~ConversationTimeline() = default;

void ConversationTimeline::setOnActions(
    std::function<void(const TimelineBubble &, const BubbleAnchor &)> onActions)
{
    m_onActions = std::move(onActions);
    refresh();
}

void ConversationTimeline::setOnReact(std::function<void(const Message &, ReactionKind)> onReact)
{
    m_onReact = std::move(onReact);
    refresh();
}

void ConversationTimeline::setLocation(const QString &location)
{
    if (location == m_location)
        return;
    m_location = location;
    refresh();
}

// Gathers what a message row needs from the current states. The callbacks hold the container and a
// copy of the id, not the timeline, so a row may call them without the timeline being involved.
MessageRowSetting ConversationTimeline::setting(const ChatState &chat,
                                                const std::optional<QString> &me) const
{
    MessageRowSetting s;
    s.container = &m_container;
    s.conversation = chat.byId(m_conversationId);
    s.myActorId = me;
    s.desktop = m_container.read(platformCapabilitiesProvider).isDesktop();
    s.location = m_location;
    s.now = m_container.read(appClockProvider)->now();
    s.onActions = m_onActions;
    s.onReact = m_onReact;
    ProviderContainer *container = &m_container;
    const QString id = m_conversationId;
    s.onOpenThread = [container, id](const Message &message) {
        container->read(routeRequestsProvider)
            ->push(Routes::thread(id, message.threadRootId.value_or(message.id)));
    };
    s.onRetry = [container](const QString &clientMessageId) {
        unawaited(container->read(chatControllerProvider)->outbox().retry(clientMessageId),
                  ignoreTaskError);
    };
    return s;
}

void ConversationTimeline::scheduleRefresh()
{
    // Changes that travel together (an outbox entry leaving the chat state and the PBX's copy
    // reaching the conversation) are taken in one refresh, so the message's row never goes
    // missing in between.
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    QTimer::singleShot(0, this, [this] { refresh(); });
}

// Rebuilds the rows from the current states, then the index, the anchor, the widgets and the
// layout, in that order, as each step reads what the one before it wrote.
void ConversationTimeline::refresh()
{
    // Cleared first, so a change that comes up during this refresh schedules another one.
    m_refreshPending = false;
    const ConversationState state =
        m_container.read(conversationControllerProvider(m_conversationId))->state();
    const ChatState chat = m_container.read(chatControllerProvider)->state();
    const auto status = m_container.read(collaborationProvider)->state().status;
    std::optional<QString> me;
    if (status && status->actor)
        me = status->actor->id;
    // Unsent messages of this conversation join the rows. A reply waiting to go to a thread is
    // left out unless it is also meant for the conversation itself.
    QList<OutboxEntry> outbox;
    for (const OutboxEntry &entry : chat.outbox) {
        if (entry.conversationId == m_conversationId &&
            (!entry.threadRootId || entry.alsoInConversation))
            outbox.append(entry);
    }
    const ConversationCalls calls =
        m_container.read(conversationCallsProvider(m_conversationId))->state();
    const CallWindow window = callsInWindow(
        calls, state, ChatTime::fromDateTime(m_container.read(appClockProvider)->now()));
    if (window.reachBackTo)
        reachBack(*window.reachBackTo);

    m_setting = setting(chat, me);
    // The old rows are kept aside: updateWidgets() compares them with the new ones to find what
    // changed.
    const QList<TimelineRow> previous = std::exchange(
        m_rows, timelineRows(timelineBubbles(state.messages, outbox, me), window.calls));
    m_indexOf.clear();
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        m_indexOf.insert(rowKey(m_rows[i]), i);
    const bool highlightChanged = m_aroundSeq != state.aroundSeq;
    m_aroundSeq = state.aroundSeq;
    m_hasNewer = state.hasNewer;
    m_loadingOlder = state.loadingOlder;
    // The first page is on its way and nothing is there to show yet.
    m_skeleton->setVisible(state.loading && m_rows.isEmpty());

    // A jump anchors on its target once the target's row is there, and stands it at the bottom.
    if (m_aroundSeq && m_aroundSeq != m_jumpShown) {
        // m_jumpShown is set when the target's row is found, so until its page has loaded each
        // refresh looks again. Leaving the bottom is needed here, or the anchor would be moved to
        // the newest row just below.
        for (const TimelineRow &row : std::as_const(m_rows)) {
            const auto *bubble = std::get_if<BubbleRow>(&row);
            if (bubble && bubble->bubble.seq == m_aroundSeq) {
                m_jumpShown = m_aroundSeq;
                m_atBottom = false;
                m_anchorKey = bubble->key();
                // The anchor is compared again when the call runs, so a jump overtaken by a return
                // to the bottom or by another target is dropped. Offset 0 stands the row's bottom
                // edge on the view's.
                QTimer::singleShot(0, this, [this, key = bubble->key()] {
                    if (m_anchorKey != key)
                        return;
                    m_placingKey = key;
                    m_offset = 0;
                    relayout();
                });
                break;
            }
        }
    }
    if (m_rows.isEmpty()) {
        m_anchorKey.clear();
    } else if (m_atBottom || m_anchorKey.isEmpty() || !m_indexOf.contains(m_anchorKey)) {
        // At the bottom the newest row is the anchor; a vanished anchor gives way to it too.
        m_anchorKey = rowKey(m_rows.last());
    }
    // The highlight is not part of a row, so comparing rows would miss it. An empty previous list
    // makes each built row count as changed, which passes the new highlight on.
    updateWidgets(highlightChanged ? QList<TimelineRow>() : previous);
    relayout();
    Q_EMIT viewChanged();
}

// Asks the calls provider for older calls, once for the same start in a row. Since it is called
// from within refresh() and the provider is watched there, the request is queued instead of being
// made in the middle of building the rows.
void ConversationTimeline::reachBack(ChatTime start)
{
    if (m_reachedBackTo == start)
        return;
    m_reachedBackTo = start;
    QPointer<ConversationTimeline> self(this);
    QTimer::singleShot(0, this, [self, start] {
        if (!self)
            return;
        unawaited(self->m_container.read(conversationCallsProvider(self->m_conversationId))
                      ->reachBack(start),
                  ignoreTaskError);
    });
}

// Brings the built widgets in line with the new rows. A widget whose row has gone is deleted, a
// changed message row is given its new content, another changed row loses its widget, and an
// unchanged row keeps both widget and height. Needs m_indexOf to match m_rows already. Rows
// without a widget are left to place().
void ConversationTimeline::updateWidgets(const QList<TimelineRow> &previous)
{
    QHash<QString, const TimelineRow *> before;
    for (const TimelineRow &row : previous)
        before.insert(rowKey(row), &row);
    const MessageRowSetting &s = m_setting;
    for (auto it = m_built.begin(); it != m_built.end();) {
        const auto index = m_indexOf.find(it.key());
        if (index == m_indexOf.end()) {
            delete it.value();
            m_heights.remove(it.key());
            it = m_built.erase(it);
            continue;
        }
        const TimelineRow &row = m_rows[*index];
        const auto old = before.find(it.key());
        // A changed row may need another height, so the measured one goes whether or not the
        // widget stays.
        if (old == before.end() || !(**old == row)) {
            m_heights.remove(it.key());
            if (auto *message = qobject_cast<MessageRow *>(it.value());
                message && std::holds_alternative<BubbleRow>(row)) {
                // The same message in a new state keeps its widget.
                const auto &bubble = std::get<BubbleRow>(row);
                message->setRow(bubble, s, m_aroundSeq && bubble.bubble.seq == m_aroundSeq);
            } else {
                // place() builds this row anew if it still falls near the view.
                delete it.value();
                it = m_built.erase(it);
                continue;
            }
        }
        ++it;
    }
}

QWidget *ConversationTimeline::build(const TimelineRow &row)
{
    QWidget *widget = nullptr;
    if (const auto *day = std::get_if<DayRow>(&row)) {
        widget = new DaySeparator(day->day, m_container.read(appClockProvider)->now(), this);
    } else if (const auto *call = std::get_if<CallRow>(&row)) {
        const auto conversation =
            m_container.read(chatControllerProvider)->state().byId(m_conversationId);
        const QString peer = conversation ? conversation->displayName() : QString();
        const HistoryCall latest = call->group.latest();
        ProviderContainer *container = &m_container;
        const QString id = m_conversationId;
        // The calls are read at the tap, not here, so the list handed over is the current one; the
        // guarded pointer makes a tap after the timeline's end do nothing.
        QPointer<ConversationTimeline> self(this);
        widget = new ChatCallEventRow(
            m_container, call->group, peer,
            [self, container, id, latest, peer] {
                if (!self)
                    return;
                const QList<HistoryCall> calls =
                    container->read(conversationCallsProvider(id))->state().calls;
                openConversationCall(self, *container, latest, calls, peer);
            },
            this);
    } else {
        const auto &bubble = std::get<BubbleRow>(row);
        widget = new MessageRow(bubble, m_setting, m_aroundSeq && bubble.bubble.seq == m_aroundSeq,
                                this);
    }
    // Qt leaves a child hidden when it is created after its parent was shown, so a row built while
    // scrolling needs this.
    widget->show();
    return widget;
}

// Returns a row's height at the current width, building its widget if there is none. place()
// counts on that: it takes the widget from m_built right afterwards without a check.
int ConversationTimeline::heightOf(qsizetype index)
{
    const TimelineRow &row = m_rows[index];
    const QString key = rowKey(row);
    // Heights hold for one width, since text wraps differently at another, so a new width drops
    // them together.
    if (m_heightsWidth != width()) {
        m_heights.clear();
        m_heightsWidth = width();
    }
    QWidget *widget = m_built.value(key);
    if (!widget) {
        widget = build(row);
        m_built.insert(key, widget);
    }
    auto found = m_heights.find(key);
    if (found == m_heights.end())
        found = m_heights.insert(key, widget->heightForWidth(width()));
    return *found;
}

// Walks from the placing row up and then down, sets the geometry of rows within the margin and
// deletes the other widgets. The result tells where the oldest row begins and the newest ends,
// each given just when the walk got that far. An empty end therefore means there are more rows
// that way.
ConversationTimeline::Extent ConversationTimeline::place()
{
    Extent extent;
    if (m_rows.isEmpty()) {
        for (QWidget *widget : std::as_const(m_built))
            delete widget;
        m_built.clear();
        m_spinner->hide();
        return extent;
    }
    // A key that is empty or no longer in the list falls back to the newest row.
    const qsizetype from = m_indexOf.value(m_placingKey, m_rows.size() - 1);
    const int h = height();
    const int w = width();
    // In a view 600 high the margin is 1200, so the walk goes up until a row's top reaches -1200
    // and down until a row ends at 1800 or below.
    const qreal margin = qreal(builtScreens) * h;
    // Bottom edge of the placing row. With height 600 and offset 60 it is at 660, so 60 pixels of
    // the list from there up lie below the view.
    const qreal centre = h + m_offset;
    QSet<QString> placed;

    // Upwards from the placing row's bottom edge: that row, then the older ones.
    qreal y = centre;
    qsizetype i = from;
    for (; i >= 0 && y > -margin; --i) {
        const int rowHeight = heightOf(i);
        const QString key = rowKey(m_rows[i]);
        y -= rowHeight;
        m_built.value(key)->setGeometry(0, int(std::lround(y)), w, rowHeight);
        placed.insert(key);
    }
    const bool reachedOldest = i < 0;
    if (reachedOldest) {
        extent.oldestTop = y;
        // The spinner is centred in its strip: with the oldest row at 100 and a spinner 24 high it
        // stands at 100 - 48 + 12 = 64. Moving the extent up by the strip lets the clamping in
        // relayout() leave room for it.
        if (m_loadingOlder) {
            const QSize s = m_spinner->sizeHint();
            m_spinner->setGeometry((w - s.width()) / 2,
                                   int(y) - spinnerRow + (spinnerRow - s.height()) / 2, s.width(),
                                   s.height());
            // The spinner stands above the oldest row and scrolls with it.
            *extent.oldestTop -= spinnerRow;
        }
    }
    m_spinner->setVisible(reachedOldest && m_loadingOlder);

    // Downwards: the newer rows.
    y = centre;
    // The first newer row starts where the placing row ends. If the placing row is the newest, the
    // loop does not run and its own bottom edge is the newest bottom.
    qsizetype j = from + 1;
    for (; j < m_rows.size() && y < h + margin; ++j) {
        const int rowHeight = heightOf(j);
        const QString key = rowKey(m_rows[j]);
        m_built.value(key)->setGeometry(0, int(std::lround(y)), w, rowHeight);
        placed.insert(key);
        y += rowHeight;
    }
    if (j >= m_rows.size())
        extent.newestBottom = y;

    // Rows that left the built window give their widgets up.
    for (auto it = m_built.begin(); it != m_built.end();) {
        if (placed.contains(it.key())) {
            ++it;
            continue;
        }
        delete it.value();
        it = m_built.erase(it);
    }
    return extent;
}

// Lays the rows out, corrects the offset if the list was moved past one of its ends, and returns
// the final extent. At the bottom the placing row is the anchor, so a new message comes into view
// by itself.
ConversationTimeline::Extent ConversationTimeline::relayout()
{
    if (m_atBottom || !m_indexOf.contains(m_placingKey))
        m_placingKey = m_anchorKey;
    Extent extent = place();
    // Keep the rows on screen once both ends are known: the oldest row's top never below the top
    // edge, the newest row's bottom never above the bottom edge, a short list at the bottom.
    qreal shift = 0;
    // The bottom rule comes second and wins for a short list. With height 600, oldest top 50 and
    // newest bottom 400, the first rule gives -50; 350 is then still above the edge, so the shift
    // becomes 200 and the list ends at 600.
    if (extent.oldestTop && *extent.oldestTop > 0)
        shift = -*extent.oldestTop;
    if (extent.newestBottom && *extent.newestBottom + shift < height())
        shift = height() - *extent.newestBottom;
    // The moved view may bring other rows within the margin, so the rows are placed again, which
    // also renews the extent.
    if (shift != 0) {
        m_offset += shift;
        extent = place();
    }
    if (!m_atBottom) {
        // Place from the row at the bottom edge from now on: the same picture, a shorter walk.
        QString lowest;
        QRect lowestGeometry;
        for (auto it = m_built.cbegin(); it != m_built.cend(); ++it) {
            const QRect g = it.value()->geometry();
            if (g.top() < height() && (lowest.isEmpty() || g.top() > lowestGeometry.top())) {
                lowest = it.key();
                lowestGeometry = g;
            }
        }
        // A row at 560 that is 100 high in a view of 600 gives offset 60, and placing from it puts
        // it at 560 again. Top plus height is used because QRect::bottom() is one less.
        if (!lowest.isEmpty()) {
            m_placingKey = lowest;
            m_offset = lowestGeometry.top() + lowestGeometry.height() - height();
        }
    }
    updateFloatingButton();
    return extent;
}

// Positive pixels move the rows down and show older ones. What follows is judged by the extent
// after clamping, not by the distance asked for.
void ConversationTimeline::scrollBy(qreal pixels)
{
    m_offset += pixels;
    scrolled(relayout());
    updateFloatingButton();
}

// Reacts to where a scroll ended: near the oldest row it asks for older messages, and it notes
// when the bottom is reached or left. An end the walk did not reach has no extent and counts as
// far away.
void ConversationTimeline::scrolled(const Extent &extent)
{
    if (extent.oldestTop && *extent.oldestTop >= -olderZone)
        unawaited(m_container.read(conversationControllerProvider(m_conversationId))->loadOlder(),
                  ignoreTaskError);
    // In a view 600 high a newest row ending at 632 is still at the bottom, one ending at 633 is
    // not.
    const bool atBottom = extent.newestBottom && *extent.newestBottom <= height() + bottomZone;
    if (atBottom == m_atBottom)
        return;
    // On leaving the bottom the anchor stays on the row that was newest then, which is what
    // hasNewBelow() measures from. On reaching it, rejoinBottom() closes the gap of up to 32
    // pixels.
    m_atBottom = atBottom;
    if (atBottom)
        rejoinBottom();
    updateFloatingButton();
    Q_EMIT viewChanged();
}

// Marks the view as at the bottom at once, while the rows move on the next turn of the event loop.
// Listeners hear of it when the state really changed.
void ConversationTimeline::goToBottom()
{
    const bool changed = !m_atBottom;
    m_atBottom = true;
    rejoinBottom();
    if (changed)
        Q_EMIT viewChanged();
}

void ConversationTimeline::rejoinBottom()
{
    // An empty anchor cancels a queued jump and lets a refresh in between choose the newest row.
    m_anchorKey.clear();
    QTimer::singleShot(0, this, [this] {
        // The user may have scrolled away before this ran; the position is then left as it is.
        if (!m_atBottom)
            return;
        if (!m_rows.isEmpty())
            m_anchorKey = rowKey(m_rows.last());
        m_placingKey = m_anchorKey;
        m_offset = 0;
        relayout();
    });
}

// Tells whether rows stand after the anchor. If the anchor was the last of 10 rows, at index 9,
// and two more arrive, 9 is less than 11 and the answer is yes.
bool ConversationTimeline::hasNewBelow() const
{
    const auto index = m_indexOf.find(m_anchorKey);
    return index != m_indexOf.end() && *index < m_rows.size() - 1;
}

// Asks isHidden() rather than isVisible(), because the latter is also false for a shown button
// whose window is not on screen.
PbxButton *ConversationTimeline::floatingButton() const
{
    if (!m_latest->isHidden())
        return m_latest;
    if (!m_newMessages->isHidden())
        return m_newMessages;
    return nullptr;
}

// Shows one button at most: going to the latest takes precedence when newer messages are not
// loaded yet, and the other one is for rows already in the list below the view.
void ConversationTimeline::updateFloatingButton()
{
    const bool latest = m_hasNewer;
    const bool newMessages = !latest && !m_atBottom && hasNewBelow();
    for (auto [button, shown] :
         {std::pair{m_latest, latest}, std::pair{m_newMessages, newMessages}}) {
        button->setVisible(shown);
        if (!shown)
            continue;
        const QSize hint = button->sizeHint();
        button->setGeometry((width() - hint.width()) / 2, height() - floatingGap - hint.height(),
                            hint.width(), hint.height());
        // Row widgets made after the button are stacked above it, so it is raised each time it is
        // placed.
        button->raise();
    }
}

// Gives null for a row that is unknown or too far from the view to have a widget.
QWidget *ConversationTimeline::rowWidget(const QString &key) const
{
    return m_built.value(key);
}

bool ConversationTimeline::event(QEvent *event)
{
    // A row asked for another height (a file's picture arrived): measure the rows again.
    if (event->type() == QEvent::LayoutRequest) {
        // The event does not say which row asked, so the whole set of heights is dropped.
        m_heights.clear();
        relayout();
    }
    return QWidget::event(event);
}

// The offset counts from the bottom edge, so a change of height keeps the lowest rows in place and
// shows or covers older ones. A change of width is noticed in heightOf().
void ConversationTimeline::resizeEvent(QResizeEvent *)
{
    m_skeleton->setGeometry(rect());
    relayout();
}

void ConversationTimeline::wheelEvent(QWheelEvent *event)
{
    // A device that reports pixels is followed exactly. Otherwise the angle is converted: 120
    // gives 60 pixels, and a finer wheel reporting 30 gives 15.
    const QPoint pixels = event->pixelDelta();
    const qreal delta =
        !pixels.isNull() ? pixels.y() : event->angleDelta().y() / 120.0 * notchPixels;
    // Turning the wheel away from the user (a positive delta) goes to older rows.
    scrollBy(delta);
    // Accepting keeps the event from passing on to a parent widget, which could scroll as well.
    event->accept();
}

} // namespace halvestra
