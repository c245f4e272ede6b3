/*
 * Runs the page of one conversation by deriving what it shows from the current provider states.
 * The timeline child watches the messages and calls and signals when its view changes; that signal
 * and the page's own watches schedule a refresh, which picks the header, the body view, the foot
 * and the message handlers afresh. Remembered values of what was last shown or sent keep repeated
 * refreshes from rebuilding widgets or sending the same mark twice. Calls that change shared state
 * from a refresh are queued for the next turn of the event loop.
 */
#include "app/screens/chat/conversation_screen.h"

#include "app/screens/chat/conversation_header.h"
#include "app/screens/chat/conversation_timeline.h"
#include "app/screens/chat/desktop_conversation_header.h"
#include "app/screens/chat/message_actions.h"
#include "app/screens/files/file_sentences.h"
#include "design/empty_state_view.h"
#include "design/pbx_icon.h"
#include "design/pbx_snack_dialog.h"
#include "features/chat/active_conversation.h"
#include "features/chat/calls/calls_seen_controller.h"
#include "features/chat/chat_controller.h"
#include "features/chat/chat_presence_controller.h"
#include "features/chat/chat_typing_controller.h"
#include "features/chat/conversation/chat_jump.h"
#include "features/chat/conversation/composer_state.h"
#include "features/chat/conversation/conversation_controller.h"
#include "features/files/transfer_controller.h"
#include "l10n/app_localizations.h"
#include "platform/foreground/app_foreground.h"
#include "runtime/async/unawaited.h"
#include "runtime/navigation/route_requests.h"
#include "runtime/navigation/routes.h"
#include "runtime/platform_capabilities.h"
#include "runtime/providers/provider_container.h"

#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QVariant>

#include <limits>

namespace halvestra {

namespace {

// The conversation as its header shows it: the fields that change with every message are left
// out, so a new message builds no new header.
std::optional<Conversation> headerPart(const std::optional<Conversation> &conversation)
{
    if (!conversation)
        return std::nullopt;
    // A field not copied here keeps its default and so goes unnoticed by the comparison in
    // updateHeader(). A header that starts to show another field needs it copied here, or it will
    // not follow changes to it.
    Conversation c;
    c.id = conversation->id;
    c.kind = conversation->kind;
    c.title = conversation->title;
    c.peer = conversation->peer;
    c.members = conversation->members;
    c.spaceId = conversation->spaceId;
    return c;
}

} // namespace

// The base class is built first, so bodyArea() can be the timeline's parent. The timeline takes
// m_id, since the parameter has been moved from by then.
ConversationScreen::ConversationScreen(ProviderContainer &container, QString conversationId,
                                       QWidget *parent)
    : ChatPage(container, parent)
    , m_container(container)
    , m_id(std::move(conversationId))
    , m_timeline(new ConversationTimeline(container, m_id, bodyArea()))
{
    setObjectName(QStringLiteral("conversation-screen"));
    setProperty("desktopScreenKey", m_id);
    keepInBody(m_timeline);
    placeComposer(m_id, std::nullopt, [this] { m_timeline->goToBottom(); });

    // The conversation, chat and calls states are read in refresh() but not watched here: the
    // timeline watches them and emits viewChanged at the end of its own refresh, which brings
    // their changes to this page after the rows are up to date.
    connect(m_timeline, &ConversationTimeline::viewChanged, this, [this] { scheduleRefresh(); });
    const auto changed = [this](const auto &) { scheduleRefresh(); };
    container.watch(this, chatPresenceProvider, changed);
    container.watch(this, chatTypingProvider, changed);
    container.watch(this, appForegroundProvider, changed);
    container.watch(this, chatJumpProvider, [this](const auto &) { takeJump(); });
    // Unlike the watches above this one needs the previous list as well, to tell a new failure
    // from an old one.
    container.listen(this, transferControllerProvider,
                     [this](const TransferList &previous, const TransferList &next) {
                         downloadsChanged(previous, next);
                     });

    // While the page is open its conversation raises no notices.
    QPointer<ActiveConversation> active(container.read(activeConversationProvider));
    // With the page as context, the queued call is dropped if the page is destroyed before the
    // event loop runs. The id is copied for the same reason.
    QTimer::singleShot(0, this, [active, id = m_id] {
        if (active)
            active->enter(id);
    });
    refresh();
}

ConversationScreen::~ConversationScreen()
{
    QPointer<ActiveConversation> active(m_container.read(activeConversationProvider));
    // The timer's context is the provider's object, not the page, which no longer exists when the
    // call runs. That is also why the id is captured by copy.
    if (active)
        QTimer::singleShot(0, active, [active, id = m_id] { active->leave(id); });
}

// Hands the location to the timeline at once, while the header follows in the scheduled refresh
// through m_headerLocation.
void ConversationScreen::setLocation(const QString &location)
{
    if (location == m_location)
        return;
    m_location = location;
    m_timeline->setLocation(location);
    scheduleRefresh();
}

void ConversationScreen::refresh()
{
    const ChatState chat = m_container.read(chatControllerProvider)->state();
    const ConversationState state = m_container.read(conversationControllerProvider(m_id))->state();
    const std::optional<Conversation> conversation = chat.byId(m_id);
    // An absent conversation counts as gone once the list has loaded; before that it is merely not
    // known yet.
    const bool gone = state.gone || (chat.loaded && !conversation);
    std::optional<Person> peer;
    // The peer comes from the presence state, so a change of presence alone gives a new header. It
    // stays empty while that state has no entry for the peer.
    if (conversation && conversation->peer) {
        const ChatPeople people = m_container.read(chatPresenceProvider)->state();
        if (const auto found = people.find(conversation->peer->id); found != people.end())
            peer = *found;
    }
    const bool departed = conversation && conversation->readOnly();

    // A mark for a conversation the list does not hold yet would be dropped: it waits for it.
    if (!state.hasNewer && conversation)
        markRead(state);
    markCallsSeen(m_container.read(conversationCallsProvider(m_id))->state());

    updateHeader(conversation, peer);
    // Gone wins over everything, even over rows still held. Loading and failure matter while there
    // are no rows: a failed load with five rows on screen leaves the timeline up. Loading without
    // rows also shows the timeline, which draws its own skeleton.
    const bool noRows = m_timeline->rows().isEmpty();
    if (gone)
        showBody(BodyKind::gone, conversation);
    else if (state.loading && noRows)
        showBody(BodyKind::timeline, conversation);
    else if (state.failed && noRows)
        showBody(chat.link == ChatLink::offline ? BodyKind::offline : BodyKind::failed,
                 conversation);
    else if (!noRows)
        showBody(BodyKind::timeline, conversation);
    else
        showBody(BodyKind::empty, conversation);

    showFoot(typersOf(m_container.read(chatTypingProvider)->state(), m_id, std::nullopt), gone,
             !gone && conversation, departed);

    // Reactions only while writing here is possible; the actions offer what writing allows.
    const bool canReact = !departed;
    // The first refresh finds m_canReact unset, which differs from both true and false, so the
    // handlers get installed once at the start. The guard also ends a circle: both setters refresh
    // the timeline, which emits viewChanged and schedules this method again.
    if (m_canReact != canReact) {
        m_canReact = canReact;
        if (canReact) {
            m_timeline->setOnReact([this](const Message &message, ReactionKind kind) {
                unawaited(toggleMessageReaction(this, m_container, message, kind), ignoreTaskError);
            });
        } else {
            m_timeline->setOnReact({});
        }
        // Set again on each change because the handler holds canReact by value.
        m_timeline->setOnActions(
            [this, canReact](const TimelineBubble &bubble, const BubbleAnchor &anchor) {
                const std::optional<Message> &message = bubble.message;
                std::function<void()> openThread;
                // A bubble without a message leaves openThread empty. Otherwise a reply opens its
                // own thread and a plain message becomes the root: message 7 under root 3 opens 3,
                // message 7 without a root opens 7.
                if (message) {
                    ProviderContainer *container = &m_container;
                    openThread = [container, id = m_id,
                                  root = message->threadRootId.value_or(message->id)] {
                        container->read(routeRequestsProvider)->push(Routes::thread(id, root));
                    };
                }
                unawaited(showMessageActions(this, m_container, bubble, canReact, composerKey(m_id),
                                             anchor, openThread),
                          ignoreTaskError);
            });
    }
}

// Replaces the header when the conversation's shown fields, the peer or the location differ from
// those of the last one. m_headerMade covers the first call, where an unknown conversation, no
// peer and an empty location equal the initial members and no bar would be made.
void ConversationScreen::updateHeader(const std::optional<Conversation> &conversation,
                                      const std::optional<Person> &peer)
{
    const std::optional<Conversation> part = headerPart(conversation);
    if (m_headerMade && m_headerConversation == part && m_headerPeer == peer &&
        m_headerLocation == m_location)
        return;
    m_headerMade = true;
    m_headerConversation = part;
    m_headerPeer = peer;
    m_headerLocation = m_location;
    if (!conversation) {
        // A plain bar until the conversation is known.
        auto *bar = new QWidget(this);
        bar->setObjectName(QStringLiteral("empty-header"));
        // The plain bar takes the height of the header that will replace it, so the body does not
        // move when the conversation arrives.
        bar->setFixedHeight(m_container.read(platformCapabilitiesProvider).isDesktop()
                                ? DesktopConversationHeader::barHeight
                                : ConversationHeader::barHeight);
        setHeader(bar);
    } else if (m_container.read(platformCapabilitiesProvider).isDesktop()) {
        setHeader(
            new DesktopConversationHeader(m_container, *conversation, peer, m_location, this));
    } else {
        ProviderContainer *container = &m_container;
        setHeader(new ConversationHeader(
            m_container, *conversation, peer,
            [container, id = m_id] {
                container->read(routeRequestsProvider)->push(Routes::conversationDetails(id));
            },
            this));
    }
}

// Switches the body to the given kind and leaves it alone when nothing changed, so a refresh does
// not replace a view that is already up.
void ConversationScreen::showBody(BodyKind kind, const std::optional<Conversation> &conversation)
{
    const QString name = conversation && conversation->kind != ConversationKind::group
                             ? conversation->displayName()
                             : QString();
    const bool group = conversation && conversation->kind == ConversationKind::group;
    // The name counts for the empty view alone, whose text contains it: a renamed peer makes a new
    // one.
    if (m_bodyKind == kind && (kind != BodyKind::empty || m_emptyName == name))
        return;
    m_bodyKind = kind;
    m_emptyName = name;
    if (kind == BodyKind::timeline) {
        showInBody(m_timeline);
        return;
    }
    const AppLocalizations &l10n = AppLocalizations::of(this);
    if (kind == BodyKind::gone) {
        showGone(l10n.chatConversationGone(), l10n.chatConversationGoneBody());
    } else if (kind == BodyKind::empty) {
        auto *view = new EmptyStateView(lucide::messageSquare, l10n.chatConversationStarts(),
                                        group ? l10n.chatFirstMessageToGroup()
                                              : l10n.chatFirstMessageTo(name),
                                        std::nullopt, std::nullopt, bodyArea());
        view->setObjectName(QStringLiteral("conversation-empty"));
        showInBody(view);
    } else {
        ProviderContainer *container = &m_container;
        // The retry captures the container and the id rather than the page, and drops the
        // controller's state so it is made anew.
        showFailure(kind == BodyKind::offline, l10n.chatMessagesFailed(), [container, id = m_id] {
            container->invalidate(conversationControllerProvider(id));
        });
    }
}

// Takes a pending jump meant for this conversation and loads the messages around its target. A
// jump for another conversation is left untouched for its own page.
void ConversationScreen::takeJump()
{
    const auto pending = m_container.read(chatJumpProvider)->state();
    if (!pending || pending->conversationId != m_id)
        return;
    const std::optional<qint64> seq = m_container.read(chatJumpProvider)->take(m_id);
    if (!seq)
        return;
    // The timeline anchors on a target once and passes over it while m_jumpShown still equals it,
    // so a repeated jump to the same message depends on this call coming before the load.
    m_timeline->forgetJump();
    unawaited(m_container.read(conversationControllerProvider(m_id))->loadAround(*seq),
              ignoreTaskError);
}

// Sends the newest message's seq as read if the timeline is at its bottom and the app is in front.
// refresh() calls it with no newer page outstanding, so the last loaded message is the newest one.
void ConversationScreen::markRead(const ConversationState &state)
{
    if (!m_timeline->atBottom() || state.messages.isEmpty())
        return;
    const qint64 seq = state.messages.last().seq;
    // Nothing is recorded while the app is in the background, so the refresh on its return still
    // sends the mark. After seq 41 was sent, further refreshes stop here until a message 42
    // arrives.
    if (!m_container.read(appForegroundProvider)->state() || m_lastReadSeq == seq)
        return;
    // Recorded before the queued call runs, or a second refresh in between would queue the same
    // mark again.
    m_lastReadSeq = seq;
    QTimer::singleShot(0, this, [this, seq] {
        unawaited(m_container.read(chatControllerProvider)->markRead(m_id, seq), ignoreTaskError);
    });
}

void ConversationScreen::markCallsSeen(const ConversationCalls &calls)
{
    if (!m_timeline->atBottom() || calls.calls.isEmpty())
        return;
    // The first call is taken as the newest, so this relies on the list being ordered newest
    // first.
    const ChatTime newest = calls.calls.first().startedAt;
    if (!m_container.read(appForegroundProvider)->state() || m_lastCallSeen == newest)
        return;
    m_lastCallSeen = newest;
    // Missed calls count after the conversation's read time; all of them without one.
    const auto conversation = m_container.read(chatControllerProvider)->state().byId(m_id);
    const qint64 readFrom = conversation && conversation->readAt
                                ? conversation->readAt->micros()
                                : std::numeric_limits<qint64>::min();
    // Worked out now, not in the queued call: a read mark queued in the same refresh could move
    // the read time first. The comparison is strict, so a call started exactly at the read time
    // does not count.
    const bool anyMissed = std::any_of(calls.calls.begin(), calls.calls.end(), [&](const auto &c) {
        return c.missed() && c.startedAt.micros() > readFrom;
    });
    QTimer::singleShot(0, this, [this, newest, anyMissed] {
        unawaited(m_container.read(callsSeenProvider)->seen(m_id, newest), ignoreTaskError);
        if (anyMissed)
            unawaited(m_container.read(chatControllerProvider)->markCallsRead(m_id),
                      ignoreTaskError);
    });
}

// Reports a download that has just failed. A pair of id and status that was already in the
// previous list is old news; one that was running before and is failed now is new. A download that
// is retried and fails again is reported again if a list with another status came in between.
void ConversationScreen::downloadsChanged(const TransferList &previous, const TransferList &next)
{
    QSet<QPair<QString, int>> before;
    for (const Transfer &t : previous)
        before.insert({t.id, int(t.status)});
    for (const Transfer &t : next) {
        if (t.kind != TransferKind::download || t.status != FileTransferStatus::failed ||
            before.contains({t.id, int(t.status)}))
            continue;
        if (isVisible()) {
            const AppLocalizations &l10n = AppLocalizations::of(this);
            showPbxSnack(this, transferErrorMessage(l10n, t, l10n.localeName()));
        }
        // Ends at the first new failure, so one change of the list shows at most one snack, and a
        // hidden page shows none.
        return;
    }
}

} // namespace halvestra
