/*
 * Draws the desktop voicemail screen from the voicemail state and rebuilds it whenever that state
 * or the account's own number changes. The header frame is built once; render() replaces the
 * mailbox switch, the banners and the body as a whole. The view itself keeps only the chosen
 * message's id, which current() looks up afresh, so a message that leaves the list simply stops
 * being shown as chosen. Clicks and keys go to the controllers and voicemail actions, whose state
 * changes lead back to render(). Pointers to rows, pane, switch and hints hold only until the next
 * render, and replaced widgets are deleted later because the press being handled may come from one
 * of them.
 */
#include "app/screens/voicemail/desktop_voicemail_view.h"

#include "app/screens/voicemail/desktop_voicemail_pane.h"
#include "app/screens/voicemail/voicemail_actions.h"
#include "app/screens/voicemail/voicemail_row.h"
#include "app/screens/voicemail/voicemail_shortcut_hints.h"
#include "app/screens/voicemail/voicemail_wording.h"
#include "design/desktop_drag_area.h"
#include "design/desktop_icon_button.h"
#include "design/pbx_choice_item.h"
#include "design/pbx_empty_state.h"
#include "design/pbx_icon.h"
#include "design/pbx_info_banner.h"
#include "design/pbx_scroll_column.h"
#include "design/pbx_segmented.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "design/skeleton_rows.h"
#include "features/auth/account_models.h"
#include "features/auth/auth_controller.h"
#include "features/voicemail/voicemail_controller.h"
#include "features/voicemail/voicemail_playback_controller.h"
#include "l10n/app_localizations.h"
#include "l10n/date_skeletons.h"
#include "runtime/async/unawaited.h"
#include "runtime/clock/app_clock_provider.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace halvestra {

namespace {

constexpr int kHeaderHeight = 64;
constexpr int kEmptyWidth = 420;
constexpr int kSwitchWidth = 460;
constexpr std::chrono::milliseconds kSeekStep{10'000};

// A one-pixel rule in the border colour.
class Rule : public QWidget
{
public:
    // Only the thickness is fixed; the layout stretches the rule along its other side.
    Rule(Qt::Orientation orientation, QWidget *parent)
        : QWidget(parent)
    {
        if (orientation == Qt::Horizontal)
            setFixedHeight(1);
        else
            setFixedWidth(1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The colour is looked up at each paint, so a theme change needs no more than a repaint.
        QPainter(this).fillRect(rect(), pbxColorsOf(this).border);
    }
};

// An empty state centred in the body, at most 420 px wide.
QWidget *centred(QWidget *view, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(24, 24, 24, 24);
    view->setMaximumWidth(kEmptyWidth);
    // The view arrives without a parent; adding it to this layout makes the box its owner.
    row->addWidget(view, 0, Qt::AlignCenter);
    return box;
}

// Drops a rebuilt part after this turn: it may hold the button whose press led here.
void retire(QWidget *old)
{
    if (!old)
        return;
    // Deletion waits for the event loop, so the old part is hidden now; otherwise it would share
    // the layout with its replacement until then.
    old->hide();
    old->deleteLater();
}

} // namespace

DesktopVoicemailView::DesktopVoicemailView(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("desktop-voicemail"));
    // The view itself holds the focus its keys act from.
    setFocusPolicy(Qt::StrongFocus);
    const AppLocalizations &l10n = AppLocalizations::of(parent);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);

    auto *header = new QWidget(this);
    header->setFixedHeight(kHeaderHeight);
    m_headerRow = new QHBoxLayout(header);
    m_headerRow->setContentsMargins(20, 0, 16, 0);
    m_headerRow->setSpacing(12);
    auto *title = new PbxText(l10n.desktopVoicemailTitle());
    title->setStyleFn([](const PbxTheme &t) { return t.text.titleLarge; });
    title->setHeading(true);
    m_headerRow->addWidget(new DesktopDragArea(title, header), 1, Qt::AlignVCenter);
    // A lasting holder between title and refresh: the switch inside it comes and goes, and its
    // place in the header stays the same.
    m_switchSlot = new QWidget(header);
    m_switchSlot->setMaximumWidth(kSwitchWidth);
    auto *slot = new QHBoxLayout(m_switchSlot);
    slot->setContentsMargins(0, 0, 0, 0);
    m_headerRow->addWidget(m_switchSlot, 0, Qt::AlignVCenter);
    // The button takes a plain callback, not a connection tied to this view's lifetime, so the
    // callback has to check for itself that the view still exists.
    const QPointer<DesktopVoicemailView> self = this;
    m_headerRow->addWidget(new DesktopIconButton(
                               lucide::refreshCw, l10n.desktopVoicemailRefresh(),
                               [self] {
                                   if (self)
                                       unawaited(self->load(), ignoreTaskError);
                               },
                               18, header),
                           0, Qt::AlignVCenter);
    m_column->addWidget(header);
    m_column->addWidget(new Rule(Qt::Horizontal, this));

    bindKeys();
    container.watch(this, voicemailProvider, [this](const VoicemailState &) { render(); });
    // Narrowed to the primary number, which the empty states mention, so that other changes to the
    // sign-in state do not rebuild the screen.
    container.select(
        this, authControllerProvider,
        [](const AuthState &auth) {
            return auth.identity ? auth.identity->primaryNumber : QString();
        },
        [this](const QString &) { render(); });
    // Shows at once whatever the container already holds: the skeleton before a first load, or an
    // earlier list.
    render();
    // Runs from the event loop after the constructor has returned, so the state changes of the
    // load meet a finished view.
    QTimer::singleShot(0, this, [self] {
        if (self)
            unawaited(self->load(), ignoreTaskError);
    });
}

DesktopVoicemailView::~DesktopVoicemailView() = default;

// A body of 600 gives 270 and one of 719 gives 323, the fraction being cut off; from 720 on the
// pane stays at 360 and the list takes all further width.
int DesktopVoicemailView::paneWidth(int bodyWidth)
{
    return bodyWidth >= 720 ? 360 : int(bodyWidth * 0.45);
}

// Nothing of the view is used after the wait, so it may be closed meanwhile. The result arrives
// through the watched state, not from this task.
QCoro::Task<void> DesktopVoicemailView::load()
{
    auto loading = m_container.read(voicemailProvider)->load();
    co_await std::move(loading);
}

// Each key maps to one action, with Delete and Backspace sharing theirs, and act() decides whether
// there is a message to apply it to.
void DesktopVoicemailView::bindKeys()
{
    const struct
    {
        Qt::Key key;
        Key action;
    } bindings[] = {{Qt::Key_Space, Key::playPause}, {Qt::Key_U, Key::notHeard},
                    {Qt::Key_Delete, Key::remove},   {Qt::Key_Backspace, Key::remove},
                    {Qt::Key_Left, Key::back},       {Qt::Key_Right, Key::forward}};
    for (const auto &binding : bindings) {
        // Ahead of the focused child: a focused button does not take Space first.
        auto *shortcut = new QShortcut(QKeySequence(binding.key), this);
        // The keys fire only while the focus is in the view or a child of it, which is why
        // showEvent(), select() and render() all see to the focus.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        // A held arrow goes on seeking, ten seconds per repeat. A held Delete removes one message
        // only, because the first press clears the selection and the repeats find none.
        shortcut->setAutoRepeat(true);
        connect(shortcut, &QShortcut::activated, this,
                [this, action = binding.action] { act(action); });
    }
}

// Returns a copy, so the caller can go on using the message after the list changes. The id stays
// selected while a mailbox filter hides its message, and the message is chosen again once the
// filter shows it.
std::optional<VoicemailMessage> DesktopVoicemailView::current() const
{
    if (!m_selected)
        return std::nullopt;
    for (const VoicemailMessage &message : m_container.read(voicemailProvider)->state().visible()) {
        if (message.id == *m_selected)
            return message;
    }
    return std::nullopt;
}

void DesktopVoicemailView::act(Key key)
{
    // The state is read afresh: the list may have changed since the last build.
    const std::optional<VoicemailMessage> message = current();
    // Being offline stops every key, seeking included.
    if (!message ||
        m_container.read(voicemailProvider)->state().problem == VoicemailProblem::offline)
        return;
    VoicemailPlaybackController *player = m_container.read(voicemailPlaybackProvider);
    switch (key) {
    case Key::playPause:
        unawaited(player->toggle(*message), ignoreTaskError);
        return;
    case Key::notHeard:
        unawaited(voicemailMarkUnheard(window(), &m_container, *message), ignoreTaskError);
        return;
    case Key::remove:
        // Unlike the pane's button, the key lets go of the message: Undo brings it back closed.
        m_selected.reset();
        // The selection is already empty when the removal changes the state, so the render that
        // follows opens no pane. The message is a copy and outlives its list entry.
        voicemailDelete(window(), m_container, *message);
        return;
    case Key::back:
        player->seekBy(*message, -kSeekStep);
        return;
    case Key::forward:
        player->seekBy(*message, kSeekStep);
        return;
    }
}

void DesktopVoicemailView::select(const QString &messageId)
{
    // Takes effect at once, so a key pressed before the delayed render already acts on the new
    // message. The id is not checked here; current() yields none for one that is not listed.
    m_selected = messageId;
    // Takes the focus from the pressed row, which is about to be replaced, so that the keys keep
    // working.
    setFocus(Qt::OtherFocusReason);
    // Not at once: the tap that asked for it comes from a row this rebuild replaces.
    const QPointer<DesktopVoicemailView> self = this;
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->render();
    });
}

QList<VoicemailRow *> DesktopVoicemailView::rows() const
{
    return m_rows;
}

void DesktopVoicemailView::render()
{
    const VoicemailState &state = m_container.read(voicemailProvider)->state();
    // Recorded before anything is retired, because hiding a focused child moves the focus away.
    QWidget *focused = focusWidget();
    const bool hadFocus = hasFocus() || (focused && isAncestorOf(focused));
    renderHeader(state);
    renderBanners(state);
    retire(m_body);
    // Cleared before the new body is built, since only renderPanes() sets these members. In the
    // loading, failed and empty states they stay empty instead of pointing at retired widgets.
    m_rows.clear();
    m_pane = nullptr;
    m_paneColumn = nullptr;
    m_hints = nullptr;
    m_body = renderBody(state);
    m_column->addWidget(m_body, 1);
    // A newly built pane column has not been through a resize, so its width is set here.
    fitPane();
    // Gives the focus back to the view if the rebuild lost it; otherwise the keys would stop until
    // the next click. A focus that was elsewhere to begin with is left alone.
    if (hadFocus && !(focusWidget() && isAncestorOf(focusWidget())))
        setFocus(Qt::OtherFocusReason);
}

void DesktopVoicemailView::renderHeader(const VoicemailState &state)
{
    retire(m_switch);
    m_switch = nullptr;
    // With fewer than two mailboxes there is nothing to switch between, and the slot stays empty.
    if (!state.list || state.list->mailboxes.size() < 2)
        return;
    const AppLocalizations &l10n = AppLocalizations::of(this);
    QList<PbxChoiceItem> items{{l10n.voicemailAll(), state.unreadIn(std::nullopt)}};
    // Runs in step with the items, so a segment's index finds its filter, with no value standing
    // for all mailboxes. For mailboxes A and B filtered to B, the values are none, A, B and the
    // chosen index is 2. A filter that matches no mailbox leaves the first segment chosen.
    QList<std::optional<QString>> values{std::nullopt};
    int chosen = 0;
    for (const VoicemailMailbox &mailbox : state.list->mailboxes) {
        items.append({voicemailMailboxChip(l10n, mailbox), state.unreadIn(mailbox.id)});
        values.append(mailbox.id);
        if (state.mailboxId == mailbox.id)
            chosen = int(values.size() - 1);
    }
    // Choosing a segment changes the state, and the render that follows can replace this very
    // switch while its callback runs; retire() keeps it alive until then. The callback holds its
    // own copy of the values.
    const QPointer<DesktopVoicemailView> self = this;
    m_switch = new PbxSegmented(
        items, chosen,
        [self, values](int index) {
            if (self && index >= 0 && index < values.size())
                self->m_container.read(voicemailProvider)->selectMailbox(values.at(index));
        },
        m_switchSlot);
    m_switchSlot->layout()->addWidget(m_switch);
}

// The strip is created even when there is nothing to say, and then has no height.
void DesktopVoicemailView::renderBanners(const VoicemailState &state)
{
    retire(m_banners);
    const AppLocalizations &l10n = AppLocalizations::of(this);
    m_banners = new QWidget(this);
    auto *column = new QVBoxLayout(m_banners);
    column->setContentsMargins(20, 0, 20, 0);
    column->setSpacing(8);
    const auto banner = [&](const QString &text, char32_t icon, bool warning) {
        column->addWidget(new PbxInfoBanner(text, QString(), icon, nullptr, warning));
    };
    if (state.list && state.list->contentFrom)
        banner(l10n.voicemailContentFrom(formatSkeleton(
                   l10n, state.list->contentFrom->toLocalTime(), DateSkeleton::dMMMHm)),
               lucide::info, false);
    // Only with a list on screen; without one, renderBody() already fills the body with the
    // failure.
    if (state.list && state.problem == VoicemailProblem::offline)
        banner(l10n.voicemailOffline(), lucide::wifiOff, true);
    if (state.actionFailed)
        banner(l10n.voicemailChangeRefused(), lucide::triangleAlert, true);
    // The gap above is added only when there is a banner.
    if (column->count() > 0)
        column->setContentsMargins(20, 12, 20, 0);
    // Index 2 comes after the header and its rule. A retired strip may still sit in the layout,
    // but the new one goes in before it and so stays above the body.
    m_column->insertWidget(2, m_banners);
}

// The order of the cases matters. No list and no problem means still loading; no list with a
// problem means refused access, or a failure that offers another attempt. Having no mailbox is
// tested before having no messages, as it would otherwise pass for an empty list. Once a list is
// held it stays in view whatever the problem.
QWidget *DesktopVoicemailView::renderBody(const VoicemailState &state)
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const AuthState &auth = m_container.read(authControllerProvider)->state();
    const QString ownNumber = auth.identity ? auth.identity->primaryNumber : QString();
    if (!state.list) {
        if (!state.problem) {
            auto *box = new QWidget(this);
            auto *column = new QVBoxLayout(box);
            column->setContentsMargins(0, 8, 0, 0);
            column->addWidget(new SkeletonRows(5, false, false, false, box));
            column->addStretch(1);
            return box;
        }
        if (*state.problem == VoicemailProblem::noAccess)
            return centred(new PbxEmptyState(lucide::lock, l10n.voicemailNoAccessTitle(),
                                             l10n.voicemailNoAccessBody()),
                           this);
        auto *failed = new PbxEmptyState(lucide::triangleAlert, l10n.voicemailLoadFailedTitle(),
                                         l10n.voicemailLoadFailedBody());
        const QPointer<DesktopVoicemailView> self = this;
        failed->setAction(l10n.tryAgain(), [self] {
            if (self)
                unawaited(self->load(), ignoreTaskError);
        });
        return centred(failed, this);
    }
    if (state.list->mailboxes.isEmpty())
        return centred(new PbxEmptyState(lucide::voicemail, l10n.voicemailNoMailboxTitle(ownNumber),
                                         l10n.voicemailNoMailboxBody()),
                       this);
    if (state.visible().isEmpty())
        return centred(new PbxEmptyState(lucide::voicemail, l10n.voicemailEmptyTitle(),
                                         l10n.voicemailEmptyBody(ownNumber)),
                       this);
    return renderPanes(state);
}

// Needs a state with a list, which it dereferences unchecked; renderBody() has ruled out the other
// cases.
QWidget *DesktopVoicemailView::renderPanes(const VoicemailState &state)
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const VoicemailList &list = *state.list;
    const bool offline = state.problem == VoicemailProblem::offline;
    auto *panes = new QWidget(this);
    auto *row = new QHBoxLayout(panes);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto *listColumn = new QWidget(panes);
    auto *listLayout = new QVBoxLayout(listColumn);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    auto *messages = new QWidget(listColumn);
    auto *messageColumn = new QVBoxLayout(messages);
    messageColumn->setContentsMargins(0, 4, 0, 4);
    messageColumn->setSpacing(0);
    // Read once, so that all rows word their times against the same moment.
    const QDateTime now = m_container.read(appClockProvider)->now();
    const QPointer<DesktopVoicemailView> self = this;
    for (const VoicemailMessage &message : state.visible()) {
        // May be null when the list does not know the message's mailbox; the row then shows the
        // caller's number alone, and the pane below leaves out its mailbox fact.
        const VoicemailMailbox *mailbox = list.mailbox(message.mailboxId);
        QStringList second{voicemailCallerNumber(l10n, message)};
        if (mailbox)
            second << voicemailMailboxChip(l10n, *mailbox);
        const VoicemailRow::Texts texts{
            voicemailCaller(l10n, message),
            formatVoicemailClock(std::chrono::seconds(message.durationSeconds)) +
                QStringLiteral("  ") + voicemailWhen(l10n, message.createdAt, now),
            second.join(QStringLiteral(", "))};
        // The id is captured by copy, because the loop's message reference does not last until the
        // row is pressed.
        auto *item = new VoicemailRow(
            message, texts, m_selected == message.id,
            [self, id = message.id] {
                if (self)
                    self->select(id);
            },
            messages);
        m_rows.append(item);
        messageColumn->addWidget(item);
    }
    messageColumn->addStretch(1);
    listLayout->addWidget(pbxScrollColumn(messages, listColumn), 1);
    // Placed outside the scrolling part, so the key strip stays visible under a long list.
    m_hints = new VoicemailShortcutHints(listColumn);
    listLayout->addWidget(m_hints);
    row->addWidget(listColumn, 1);
    row->addWidget(new Rule(Qt::Vertical, panes));

    m_paneColumn = new QWidget(panes);
    auto *paneLayout = new QVBoxLayout(m_paneColumn);
    paneLayout->setContentsMargins(0, 0, 0, 0);
    // Each render makes a new pane, but playback carries on: its position lives in the playback
    // controller and the new pane reads it as it is built. The prompt also appears when an id is
    // selected but its message is filtered out or gone.
    if (const std::optional<VoicemailMessage> chosen = current()) {
        const VoicemailMailbox *mailbox = list.mailbox(chosen->mailboxId);
        m_pane = new DesktopVoicemailPane(m_container, *chosen,
                                          mailbox ? std::optional<VoicemailMailbox>(*mailbox)
                                                  : std::nullopt,
                                          offline, m_paneColumn);
        paneLayout->addWidget(pbxScrollColumn(m_pane, m_paneColumn));
    } else {
        auto *choose = new PbxText(l10n.desktopVoicemailChoose(), m_paneColumn);
        choose->setStyleFn(
            [](const PbxTheme &t) { return t.text.bodyMedium.withColor(t.colors.textMuted); });
        choose->setAlignment(Qt::AlignHCenter);
        paneLayout->addStretch(1);
        paneLayout->addWidget(choose);
        paneLayout->addStretch(1);
    }
    row->addWidget(m_paneColumn);
    return panes;
}

// Does nothing in states without a pane column. The view's own width serves as the body's, since
// the outer column has no side margins.
void DesktopVoicemailView::fitPane()
{
    if (m_paneColumn && m_body)
        m_paneColumn->setFixedWidth(paneWidth(width()));
}

void DesktopVoicemailView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Makes the keys work as soon as the view appears, without a click first.
    setFocus(Qt::OtherFocusReason);
}

void DesktopVoicemailView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitPane();
}

void DesktopVoicemailView::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), pbxColorsOf(this).surface);
}

} // namespace halvestra
