/*
 * Loads the voicemail list at intervals and on request, and rebuilds the whole scroll content when
 * the shared state changes. load() waits for the voicemail provider and then lets openFocused()
 * open a message that was asked for from elsewhere. State changes and taps end in render(), which
 * swaps the content widget and has renderList() fill the new one. The open message is remembered
 * by id in m_expanded, since the widgets do not survive a rebuild. A rebuild may be started by a
 * widget it replaces, so the old content is deleted later and row taps are queued.
 */
#include "app/screens/voicemail/voicemail_screen.h"

#include "app/screens/voicemail/voicemail_player_panel.h"
#include "app/screens/voicemail/voicemail_row.h"
#include "app/screens/voicemail/voicemail_wording.h"
#include "design/empty_state_view.h"
#include "design/pbx_box.h"
#include "design/pbx_choice_item.h"
#include "design/pbx_empty_state.h"
#include "design/pbx_group_header.h"
#include "design/pbx_icon.h"
#include "design/pbx_info_banner.h"
#include "design/pbx_quiet_filter.h"
#include "design/pbx_row_divider.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "design/skeleton_rows.h"
#include "features/auth/account_models.h"
#include "features/auth/auth_controller.h"
#include "features/voicemail/voicemail_controller.h"
#include "features/voicemail/voicemail_focus.h"
#include "l10n/app_localizations.h"
#include "l10n/date_skeletons.h"
#include "l10n/device_copy.h"
#include "runtime/async/unawaited.h"
#include "runtime/clock/app_clock_provider.h"

#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace halvestra {

namespace {

// The row's text offset: 20 padding, 44 avatar and 12 gap in voicemail_row.cpp. A change there has
// to be made here too, or the dividers no longer line up with the text.
constexpr int kDividerIndent = 76;

// A banner with the standard side margins (20 on both sides, 12 above).
QWidget *inMargins(QWidget *view, QWidget *parent)
{
    auto *frame = new QWidget(parent);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(20, 12, 20, 0);
    // The layout reparents the view to the frame, so callers may pass one made without a parent.
    layout->addWidget(view);
    return frame;
}

QWidget *infoBanner(const QString &text, QWidget *parent)
{
    return inMargins(new PbxInfoBanner(text, QString(), lucide::info), parent);
}

// The failed load: no access has no way out here; the others may be tried again.
QWidget *failureBlock(VoicemailProblem problem, std::function<void()> retry, QWidget *parent)
{
    const AppLocalizations &l10n = AppLocalizations::of(parent);
    if (problem == VoicemailProblem::noAccess)
        return new PbxEmptyState(lucide::lock, l10n.voicemailNoAccessTitle(),
                                 l10n.voicemailNoAccessBody(), parent);
    auto *state = new PbxEmptyState(
        problem == VoicemailProblem::offline ? lucide::wifiOff : lucide::triangleAlert,
        l10n.voicemailLoadFailedTitle(), l10n.voicemailLoadFailedBody(), parent);
    state->setAction(l10n.tryAgain(), std::move(retry));
    return state;
}

// The open message: its row and panel on the card colour, apart from the list.
class ExpandedBlock : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), pbxColorsOf(this).surface);
    }
};

} // namespace

VoicemailScreen::VoicemailScreen(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_scroll(new QScrollArea(this))
{
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);

    // The periodic callback is not tied to this object as the single shot is, so it checks the
    // guarded pointer itself.
    const QPointer<VoicemailScreen> self = this;
    const auto loadNow = [self] {
        if (self)
            unawaited(self->load(), ignoreTaskError);
    };
    // Once the current build work is done, then every 30 seconds while the screen exists.
    QTimer::singleShot(0, this, loadNow);
    m_reload = container.read(appClockProvider)->periodic(reloadInterval, loadNow);

    // Every change but the loading flag shows; a reload that changes nothing rebuilds nothing.
    container.select(
        this, voicemailProvider,
        [](const VoicemailState &state) {
            VoicemailState shown = state;
            shown.loading = false;
            return shown;
        },
        [this](const VoicemailState &) { render(); });
    container.watch(this, authControllerProvider, [this](const AuthState &) { render(); });
    // A request loads the list first and is opened by load() afterwards, so a message that has
    // only just arrived can be found. An emptied request is ignored, so consuming one starts no
    // second load.
    container.watch(this, voicemailFocusProvider, [loadNow](const std::optional<QString> &id) {
        if (id)
            loadNow();
    });
    render();
}

VoicemailScreen::~VoicemailScreen() = default;

void VoicemailScreen::refresh()
{
    unawaited(load(), ignoreTaskError);
}

QCoro::Task<void> VoicemailScreen::load()
{
    // The screen can be destroyed during the wait. After co_await its members may be touched only
    // once this guarded pointer has been tested.
    const QPointer<VoicemailScreen> self = this;
    auto loading = m_container.read(voicemailProvider)->load();
    co_await std::move(loading);
    if (self)
        openFocused();
}

void VoicemailScreen::openFocused()
{
    VoicemailFocus *focus = m_container.read(voicemailFocusProvider);
    if (!focus->state())
        return;
    // The request is consumed even when the message is not listed.
    const QString id = *focus->take();
    VoicemailController *voicemail = m_container.read(voicemailProvider);
    const auto &list = voicemail->state().list;
    if (!list)
        return;
    for (const VoicemailMessage &message : list->items) {
        if (message.id == id) {
            // The filter is cleared first: with another mailbox chosen, the message would be
            // missing from visible() and renderList() would close it again.
            voicemail->selectMailbox(std::nullopt);
            m_expanded = id;
            // m_expanded is not part of the watched state, so setting it does not cause a rebuild
            // by itself.
            render();
            return;
        }
    }
}

// One message is open at most: a tap on the open one closes it, a tap on another moves the panel
// there.
void VoicemailScreen::toggleExpanded(const QString &messageId)
{
    if (m_expanded == messageId)
        m_expanded.reset();
    else
        m_expanded = messageId;
    // Not at once: the tap that asked for it comes from a row this rebuild replaces.
    if (m_renderQueued)
        return;
    // Several taps before the timer fires share a single rebuild. The flag is cleared ahead of
    // render(), so a later tap can queue the next one.
    m_renderQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_renderQueued = false;
        render();
    });
}

void VoicemailScreen::render()
{
    const int scrolled = m_scroll->verticalScrollBar()->value();
    // Both point into the content about to be replaced; renderList() sets them again if it builds
    // those widgets.
    m_chips = nullptr;
    m_panel = nullptr;
    // The old content may hold the button whose press led here: it goes after this turn.
    if (QWidget *old = m_scroll->takeWidget()) {
        // Kept under the screen (hidden) so its views still find their localisation.
        old->setParent(this);
        // takeWidget() hands over ownership, so the scroll area no longer deletes the old content
        // and it has to be done here.
        old->hide();
        old->deleteLater();
    }
    // In place first, so the views below find their localisation and theme.
    m_content = new QWidget;
    m_content->setAutoFillBackground(false);
    m_scroll->setWidget(m_content);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(0);
    renderList(m_container.read(voicemailProvider)->state(), column);
    column->addStretch(1);
    m_scroll->verticalScrollBar()->setValue(scrolled);
}

// Adds the sections from top to bottom: mailbox filter, notices, then the messages. An early
// return ends the page at that point.
void VoicemailScreen::renderList(const VoicemailState &state, QVBoxLayout *column)
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const QPointer<VoicemailScreen> self = this;
    const auto retry = [self] {
        if (self)
            self->refresh();
    };
    // Without a list the page is either the failure block or, with no problem reported, the
    // skeleton. With a list, a problem is only a notice above it.
    if (!state.list) {
        m_expanded.reset();
        if (!state.problem)
            column->addWidget(new SkeletonRows(4, false, false, false, m_content));
        else
            column->addWidget(inMargins(failureBlock(*state.problem, retry, m_content), m_content));
        return;
    }
    const VoicemailList &list = *state.list;
    const AuthState &auth = m_container.read(authControllerProvider)->state();
    const QString ownNumber = auth.identity ? auth.identity->primaryNumber : QString();
    const bool offline = state.problem == VoicemailProblem::offline;

    if (list.mailboxes.size() >= 2) {
        // The badge, and the words read for it, only while something is not heard.
        const auto badgeWords = [&l10n](int unread) {
            return unread > 0 ? l10n.voicemailUnreadCount(unread) : QString();
        };
        QList<PbxChoiceItem> items{
            {l10n.voicemailAll(), state.unread(), badgeWords(state.unread())}};
        int selected = 0;
        // Runs parallel to items, with no mailbox at index 0 for the "all" chip. With mailboxes A
        // and B it ends as none, A, B, and a filter on B gives selected = 3 - 1 = 2. A filter on a
        // mailbox that is not listed leaves selected at 0.
        QList<std::optional<QString>> values{std::nullopt};
        for (const VoicemailMailbox &mailbox : list.mailboxes) {
            const int unread = state.unreadIn(mailbox.id);
            items.append({voicemailMailboxChip(l10n, mailbox), unread, badgeWords(unread)});
            values.append(mailbox.id);
            if (state.mailboxId == mailbox.id)
                selected = int(values.size() - 1);
        }
        m_chips = new PbxQuietFilter(items, selected, [self, values](int index) {
            if (!self || index < 0 || index >= values.size())
                return;
            // Closed before the filter changes, so the rebuild that follows does not open the old
            // message in the new list.
            self->m_expanded.reset();
            self->m_container.read(voicemailProvider)->selectMailbox(values.at(index));
        });
        auto *chips = new QWidget(m_content);
        auto *chipsLayout = new QVBoxLayout(chips);
        chipsLayout->setContentsMargins(20, 12, 20, 0);
        chipsLayout->addWidget(m_chips);
        column->addWidget(chips);
    }

    if (list.contentFrom) {
        const QString moment =
            formatSkeleton(l10n, list.contentFrom->toLocalTime(), DateSkeleton::dMMMHm);
        // The conditional yields a temporary optional, empty without an identity; the const
        // reference keeps it alive to the end of this block.
        const auto &device = auth.identity ? auth.identity->device : std::nullopt;
        if (device && device->contentConfirmation == ContentConfirmation::none) {
            const DeviceCopy copy = l10n.onDevice();
            column->addWidget(inMargins(new PbxInfoBanner(copy.contentConfirmNoneTitle(),
                                                          copy.contentConfirmNoneBody(moment),
                                                          lucide::triangleAlert, nullptr, true),
                                        m_content));
        } else {
            column->addWidget(infoBanner(l10n.voicemailContentFrom(moment), m_content));
        }
    }
    // Offline gets a plain line with no retry of its own, any other problem the failure block; the
    // code goes on to the list in both cases.
    if (offline)
        column->addWidget(infoBanner(l10n.voicemailOffline(), m_content));
    else if (state.problem)
        column->addWidget(inMargins(failureBlock(*state.problem, retry, m_content), m_content));
    for (const VoicemailMailbox &mailbox : list.mailboxes) {
        if (mailbox.unavailable)
            column->addWidget(infoBanner(
                l10n.voicemailMailboxUnreadable(voicemailMailboxChip(l10n, mailbox)), m_content));
    }
    if (state.actionFailed)
        column->addWidget(infoBanner(l10n.voicemailChangeRefused(), m_content));

    // The check on m_expanded comes ahead of the two returns for empty pages, so an id that is no
    // longer listed is dropped there too.
    const QList<VoicemailMessage> visible = state.visible();
    // A message that left the list takes its panel with it.
    if (m_expanded && std::none_of(visible.begin(), visible.end(),
                                   [&](const auto &m) { return m.id == *m_expanded; }))
        m_expanded.reset();
    if (list.mailboxes.isEmpty()) {
        column->addWidget(
            inMargins(new PbxEmptyState(lucide::voicemail, l10n.voicemailNoMailboxTitle(ownNumber),
                                        l10n.voicemailNoMailboxBody()),
                      m_content));
        return;
    }
    if (visible.isEmpty()) {
        column->addWidget(inMargins(new PbxEmptyState(lucide::voicemail, l10n.voicemailEmptyTitle(),
                                                      l10n.voicemailEmptyBody(ownNumber)),
                                    m_content));
        return;
    }

    const VoicemailMailbox *filtered = state.mailboxId ? list.mailbox(*state.mailboxId) : nullptr;
    auto *count = new PbxText(QString::number(visible.size()));
    count->setStyleFn(
        [](const PbxTheme &t) { return t.text.labelMedium.withColor(t.colors.textMuted); });
    column->addWidget(new PbxGroupHeader(voicemailMailboxTitle(l10n, filtered),
                                         QMargins(20, 16, 20, 6), count, m_content));
    const bool nameMailbox = !state.mailboxId && list.mailboxes.size() >= 2;
    // Read once, so all rows word their time against the same moment.
    const QDateTime now = m_container.read(appClockProvider)->now();
    for (qsizetype i = 0; i < visible.size(); ++i) {
        const VoicemailMessage &message = visible.at(i);
        if (i > 0)
            column->addWidget(new PbxRowDivider(kDividerIndent));
        QStringList details{voicemailCallerNumber(l10n, message),
                            formatVoicemailClock(std::chrono::seconds(message.durationSeconds))};
        if (nameMailbox) {
            if (const VoicemailMailbox *mailbox = list.mailbox(message.mailboxId))
                details << voicemailMailboxChip(l10n, *mailbox);
        }
        const VoicemailRow::Texts texts{voicemailCaller(l10n, message),
                                        voicemailWhen(l10n, message.createdAt, now),
                                        details.join(QStringLiteral(", "))};
        const bool expanded = m_expanded == message.id;
        // The host becomes the row's parent. A closed row goes straight into the column; an open
        // one shares a block with its panel.
        QWidget *host = expanded ? new ExpandedBlock(m_content) : m_content;
        // The callback copies the id, because the message belongs to a local list that is gone by
        // the time of a tap.
        auto *row = new VoicemailRow(
            message, texts, expanded,
            [self, id = message.id] {
                if (self)
                    self->toggleExpanded(id);
            },
            host);
        if (!expanded) {
            column->addWidget(row);
            continue;
        }
        auto *block = new QVBoxLayout(host);
        block->setContentsMargins(0, 0, 0, 0);
        block->setSpacing(0);
        block->addWidget(row);
        // The panel's destructor does not stop playback, so a message can go on playing through a
        // rebuild and the new panel picks up its position.
        m_panel = new VoicemailPlayerPanel(m_container, message, offline, host);
        block->addWidget(m_panel);
        column->addWidget(host);
    }
}

} // namespace halvestra
