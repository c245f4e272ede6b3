/*
 * Shows one thread: its root message, a reply count, the replies and a composer, with another body
 * while the thread loads, has failed or is gone. Four watched providers each schedule a refresh,
 * and refresh reads their states afresh and brings header, body, foot, root and rows in line with
 * them. Header, body and root are rebuilt only when their inputs change, and row widgets are kept
 * by key. m_fromBottom, the view's distance from the newest reply, ties scrolling to the growth of
 * the list.
 */
#include "app/screens/chat/thread_screen.h"

#include "app/screens/chat/day_separator.h"
#include "app/screens/chat/desktop_thread_header.h"
#include "app/screens/chat/message_actions.h"
#include "app/screens/chat/message_row.h"
#include "app/screens/chat/thread_header.h"
#include "app/screens/chat/thread_root.h"
#include "app/screens/chat/thread_skeleton.h"
#include "design/pbx_icon.h"
#include "design/pbx_rule.h"
#include "design/pbx_scroll_column.h"
#include "design/pbx_spinner.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "features/chat/chat_controller.h"
#include "features/chat/chat_typing_controller.h"
#include "features/chat/collaboration_controller.h"
#include "features/chat/conversation/composer_state.h"
#include "features/chat/conversation/thread_controller.h"
#include "features/chat/conversation/timeline_rows.h"
#include "features/chat/outbox/chat_outbox.h"
#include "l10n/app_localizations.h"
#include "l10n/device_copy.h"
#include "runtime/async/unawaited.h"
#include "runtime/clock/app_clock.h"
#include "runtime/clock/app_clock_provider.h"
#include "runtime/navigation/route_requests.h"
#include "runtime/navigation/routes.h"
#include "runtime/platform_capabilities.h"
#include "runtime/providers/provider_container.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariant>

namespace halvestra {

namespace {

// Distance from the top, in scroll bar units, within which scrolling asks for older replies.
constexpr int olderZone = 320;

} // namespace

// Builds the list's lasting frame once, with m_rootHolder and m_rowColumn as empty places that
// refresh fills. The scroll connections are made before the first refresh, and refresh comes last
// because it uses the widgets made above it.
ThreadScreen::ThreadScreen(ProviderContainer &container, QString conversationId, QString rootId,
                           QWidget *parent)
    : ChatPage(container, parent)
    , m_container(container)
    , m_id(std::move(conversationId))
    , m_rootId(std::move(rootId))
    , m_desktop(container.read(platformCapabilitiesProvider).isDesktop())
{
    setObjectName(QStringLiteral("thread-screen"));
    setProperty("desktopScreenKey", m_rootId);
    const AppLocalizations &l10n = AppLocalizations::of(parent ? parent : this);

    auto *content = new QWidget;
    auto *listColumn = new QVBoxLayout(content);
    listColumn->setContentsMargins(0, 0, 0, 8);
    listColumn->setSpacing(0);
    m_rootHolder = new QVBoxLayout;
    listColumn->addLayout(m_rootHolder);
    m_count = newPbxText({}, [](const PbxTheme &t) {
        return t.text.labelSmall.withWeight(600).withColor(t.colors.textMuted);
    });
    m_count->setObjectName(QStringLiteral("thread-replies-count"));
    auto *countRow = new QHBoxLayout;
    countRow->setContentsMargins(16, 12, 16, 8);
    countRow->setSpacing(12);
    countRow->addWidget(m_count);
    // On a phone a rule runs on from the count to the end of the line.
    if (!m_desktop)
        countRow->addWidget(new PbxRule(Qt::Horizontal, content), 1, Qt::AlignVCenter);
    else
        countRow->addStretch(1);
    listColumn->addLayout(countRow);
    m_empty = newPbxText(l10n.chatThreadEmpty(), [](const PbxTheme &t) {
        return t.text.bodyMedium.withColor(t.colors.textMuted);
    });
    m_empty->setObjectName(QStringLiteral("thread-empty"));
    m_empty->hide();
    auto *emptyRow = new QHBoxLayout;
    emptyRow->setContentsMargins(16, 8, 16, 8);
    emptyRow->addWidget(m_empty);
    listColumn->addLayout(emptyRow);
    m_spinner = new PbxSpinner(content);
    m_spinner->hide();
    listColumn->addWidget(m_spinner, 0, Qt::AlignHCenter);
    m_rowColumn = new QVBoxLayout;
    m_rowColumn->setSpacing(0);
    listColumn->addLayout(m_rowColumn);
    // A short thread sits under the header.
    listColumn->addStretch(1);
    m_list = pbxScrollColumn(content, bodyArea());
    m_list->setObjectName(QStringLiteral("thread-replies"));
    keepInBody(m_list);
    // After a reply the list shows its newest end once the reply is laid out.
    placeComposer(m_id, m_rootId, [this] {
        // Tied to m_list, so the jump is dropped if the list is destroyed first.
        QTimer::singleShot(0, m_list, [list = m_list] {
            list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        });
    });

    QScrollBar *bar = m_list->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &ThreadScreen::scrolled);
    // A list that grows (an older page above, a new reply below) keeps the view's distance from
    // the newest reply.
    connect(bar, &QScrollBar::rangeChanged, this,
            [this, bar](int, int max) { bar->setValue(max - m_fromBottom); });

    // Takes any argument type, as the providers have different states; the value is ignored
    // because refresh reads them itself.
    const auto changed = [this](const auto &) { scheduleRefresh(); };
    container.watch(this, chatControllerProvider, changed);
    container.watch(this, threadControllerProvider(ThreadKey{m_id, m_rootId}), changed);
    container.watch(this, collaborationProvider, changed);
    container.watch(this, chatTypingProvider, changed);
    refresh();
}

ThreadScreen::~ThreadScreen() = default;

QString ThreadScreen::repliesHeader() const
{
    return m_count->text();
}

// m_fromBottom is cleared by hand because setting the bar to a value it already has emits no
// valueChanged, and scrolled would not run. Later growth then keeps the view at the end.
void ThreadScreen::toBottom()
{
    m_fromBottom = 0;
    m_list->verticalScrollBar()->setValue(m_list->verticalScrollBar()->maximum());
}

// With a maximum of 2000 and a value of 300 the view is 1700 from the end and inside the 320 zone,
// so older replies are asked for. If they raise the maximum to 2900, the range handler moves the
// bar to 1200 and the same replies stay in view.
void ThreadScreen::scrolled(int value)
{
    const QScrollBar *bar = m_list->verticalScrollBar();
    m_fromBottom = bar->maximum() - value;
    if (m_bodyKind == BodyKind::list && value <= olderZone)
        unawaited(
            m_container.read(threadControllerProvider(ThreadKey{m_id, m_rootId}))->loadOlder(),
            ignoreTaskError);
}

// Header, body and foot are settled even without a root, while the root, the count and the rows
// need one and come after the early return. Repeating a refresh with unchanged state rebuilds
// neither header, body nor root.
void ThreadScreen::refresh()
{
    const ChatState chat = m_container.read(chatControllerProvider)->state();
    const ThreadState state =
        m_container.read(threadControllerProvider(ThreadKey{m_id, m_rootId}))->state();
    const std::optional<Conversation> conversation = chat.byId(m_id);
    // A missing conversation counts as gone only once the chats are loaded; before that it may
    // just not have arrived.
    const bool gone = state.gone || (chat.loaded && !conversation);
    const bool departed = conversation && conversation->readOnly();
    // The loaded root's own id takes over from the requested one, and the typers and outbox
    // entries below are matched against it.
    const QString rootId = state.root ? state.root->id : m_rootId;
    const auto status = m_container.read(collaborationProvider)->state().status;
    std::optional<QString> me;
    if (status && status->actor)
        me = status->actor->id;

    updateHeader(conversation ? std::optional<QString>(conversation->displayName()) : std::nullopt);
    // The first match wins: gone beats a root still held in the state, and a loaded root keeps the
    // list up during further loading.
    if (gone)
        showBody(BodyKind::gone);
    else if (!state.root && state.loading)
        showBody(BodyKind::loading);
    else if (!state.root)
        showBody(chat.link == ChatLink::offline ? BodyKind::offline : BodyKind::failed);
    else
        showBody(BodyKind::list);

    showFoot(typersOf(m_container.read(chatTypingProvider)->state(), m_id, rootId), gone,
             !gone && conversation && state.root, departed);
    if (!state.root)
        return;

    updateRoot(*state.root, departed);
    // Outbox entries of this thread are merged with the loaded replies, so they show as rows too.
    QList<OutboxEntry> pending;
    for (const OutboxEntry &entry : chat.outbox) {
        if (entry.conversationId == m_id && entry.threadRootId == rootId)
            pending.append(entry);
    }
    QList<TimelineRow> rows = timelineRows(timelineBubbles(state.replies, pending, me));
    // Day rows are dropped on the desktop here, before keys and widgets are made for them.
    if (m_desktop)
        rows.removeIf([](const TimelineRow &row) { return std::holds_alternative<DayRow>(row); });

    const AppLocalizations &l10n = AppLocalizations::of(this);
    // The summary's total is preferred because older replies may not be loaded yet: with a total
    // of 40 and 15 loaded the header counts 40. Without a summary only the loaded replies can be
    // counted.
    const qint64 count =
        state.root->thread ? state.root->thread->replyCount : qint64(state.replies.size());
    m_count->setText(l10n.chatThreadReplies(count));
    m_empty->setVisible(rows.isEmpty());
    m_spinner->setVisible(state.loadingOlder);

    MessageRowSetting setting;
    setting.container = &m_container;
    setting.conversation = conversation;
    setting.myActorId = me;
    setting.desktop = m_desktop;
    setting.now = m_container.read(appClockProvider)->now();
    ProviderContainer *container = &m_container;
    if (!departed) {
        setting.onReact = [this](const Message &message, ReactionKind kind) {
            unawaited(toggleMessageReaction(this, m_container, message, kind), ignoreTaskError);
        };
    }
    // Actions stay available in a read-only conversation, unlike onReact, and are told about it
    // through !departed.
    setting.onActions = [this, departed](const TimelineBubble &bubble, const BubbleAnchor &anchor) {
        unawaited(showMessageActions(this, m_container, bubble, !departed,
                                     composerKey(m_id, m_rootId), anchor),
                  ignoreTaskError);
    };
    setting.onRetry = [container](const QString &clientMessageId) {
        unawaited(container->read(chatControllerProvider)->outbox().retry(clientMessageId),
                  ignoreTaskError);
    };

    // Rows are matched to the last refresh by key. take() moves a reused widget out of m_rows and
    // yields null for a new key, so what is left after the loop belongs to rows that are gone.
    // With a, b and c in m_rows and new rows b, c and d, the widgets b and c are kept, d is made
    // and a is deleted.
    QHash<QString, QWidget *> kept;
    QStringList order;
    for (const TimelineRow &row : std::as_const(rows)) {
        const QString key = rowKey(row);
        QWidget *widget = m_rows.take(key);
        if (const auto *bubble = std::get_if<BubbleRow>(&row)) {
            // A kept message row still gets the new row and setting, since its content or the
            // captured departed may have changed.
            if (auto *message = qobject_cast<MessageRow *>(widget))
                message->setRow(*bubble, setting, false);
            else
                widget = new MessageRow(*bubble, setting, false, this);
        } else if (!widget) {
            widget = new DaySeparator(std::get<DayRow>(row).day, setting.now, this);
        }
        kept.insert(key, widget);
        order << key;
    }
    // Must run before m_rows is overwritten, or the leftover widgets could no longer be found.
    qDeleteAll(m_rows);
    m_rows = kept;
    m_order = order;
    // Deletes only the layout items; the widgets stay alive and are added again in the new order.
    while (m_rowColumn->count() > 0)
        delete m_rowColumn->takeAt(0);
    for (const QString &key : std::as_const(m_order)) {
        m_rowColumn->addWidget(m_rows.value(key));
        m_rows.value(key)->show();
    }
}

// Rebuilds the header only for a changed name. m_headerMade tells the first call apart from a
// later one, since a first call without a name would otherwise compare equal to the unset
// m_headerName and leave no header.
void ThreadScreen::updateHeader(const std::optional<QString> &conversationName)
{
    if (m_headerMade && m_headerName == conversationName)
        return;
    m_headerMade = true;
    m_headerName = conversationName;
    ProviderContainer *container = &m_container;
    const QString conversation = Routes::conversation(m_id);
    if (m_desktop) {
        setHeader(new DesktopThreadHeader(
            conversationName,
            [container, conversation] { container->read(routeRequestsProvider)->go(conversation); },
            this));
    } else {
        setHeader(new ThreadHeader(
            conversationName,
            [container, conversation] {
                container->read(routeRequestsProvider)->popOr(conversation);
            },
            this));
    }
}

// Returns early for the same kind, so a refresh neither replaces the current body nor moves the
// scroll position.
void ThreadScreen::showBody(BodyKind kind)
{
    if (m_bodyKind == kind)
        return;
    m_bodyKind = kind;
    // The list is one lasting widget that is shown again, while the skeleton is made anew. The
    // jump to the end waits for the event loop because refresh fills the rows only after this
    // call.
    if (kind == BodyKind::list) {
        showInBody(m_list);
        // A thread opens at its newest reply.
        QTimer::singleShot(0, this, [this] { toBottom(); });
        return;
    }
    const AppLocalizations &l10n = AppLocalizations::of(this);
    if (kind == BodyKind::gone) {
        showGone(l10n.chatThreadUnavailable(), DeviceCopy(l10n, m_desktop).threadGone());
    } else if (kind == BodyKind::loading) {
        showInBody(new ThreadSkeleton(bodyArea()));
    } else {
        // Retrying invalidates this thread's provider. The lambda holds the container and a copied
        // key, not the screen.
        ProviderContainer *container = &m_container;
        showFailure(kind == BodyKind::offline, l10n.chatThreadFailed(),
                    [container, key = ThreadKey{m_id, m_rootId}] {
                        container->invalidate(threadControllerProvider(key));
                    });
    }
}

// Compares the message and departed with what was last shown and replaces the whole widget on a
// difference, as ThreadRoot has no way to take a new message.
void ThreadScreen::updateRoot(const Message &root, bool departed)
{
    if (m_root && m_rootShown && m_rootShown->first == root && m_rootShown->second == departed)
        return;
    m_rootShown = std::pair{root, departed};
    delete m_root;
    const auto status = m_container.read(collaborationProvider)->state().status;
    ThreadRoot::Setting setting;
    setting.container = &m_container;
    if (status && status->actor)
        setting.myActorId = status->actor->id;
    setting.desktop = m_desktop;
    setting.departed = departed;
    // ThreadRoot reports only the kind, so the message is captured here by value; a changed
    // message brings a new widget with new captures.
    setting.onReact = [this, root](ReactionKind kind) {
        unawaited(toggleMessageReaction(this, m_container, root, kind), ignoreTaskError);
    };
    setting.onActions = [this, root, departed, myActorId = setting.myActorId] {
        // showMessageActions takes a bubble, so the root is wrapped as a timeline of one message
        // with nothing pending, and its first bubble is used.
        const TimelineBubble bubble = timelineBubbles({root}, {}, myActorId).constFirst();
        unawaited(
            showMessageActions(this, m_container, bubble, !departed, composerKey(m_id, m_rootId)),
            ignoreTaskError);
    };
    m_root = new ThreadRoot(root, setting, this);
    m_rootHolder->addWidget(m_root);
}

} // namespace halvestra
