/*
 * Lets the user pick conversations for a message, add a comment and send, and shows which targets
 * were not reached. Widgets are created once in the constructor; rebuild() and rebuildBody() then
 * fill them from the members and the two watched controllers. A non-empty m_failed switches the
 * page from picking to results. press() chooses the targets, send() does the request and either
 * closes the page or leaves the failed ones for a retry. showForwardScreen() puts the page over
 * the window and waits for it to close.
 */
#include "app/screens/chat/forward_screen.h"

#include "app/desktop/desktop_title_bar_inset.h"
#include "app/screens/chat/cleared_layout.h"
#include "app/screens/chat/forward_target_row.h"
#include "design/desktop_icon_button.h"
#include "design/pbx_box.h"
#include "design/pbx_button.h"
#include "design/pbx_icon.h"
#include "design/pbx_info_banner.h"
#include "design/pbx_labeled.h"
#include "design/pbx_overlay_layer.h"
#include "design/pbx_overlay_route.h"
#include "design/pbx_scroll_column.h"
#include "design/pbx_search_field.h"
#include "design/pbx_snack_dialog.h"
#include "design/pbx_spinner.h"
#include "design/pbx_text.h"
#include "design/pbx_text_area.h"
#include "design/pbx_theme.h"
#include "features/chat/chat_api.h"
#include "features/chat/chat_controller.h"
#include "features/chat/chat_pages.h"
#include "features/chat/collaboration_controller.h"
#include "features/chat/conversation/mention_tokens.h"
#include "l10n/app_localizations.h"
#include "l10n/chat_messages.h"
#include "l10n/date_skeletons.h"
#include "platform/api/api_exception.h"
#include "runtime/async/unawaited.h"
#include "runtime/text/search_folding.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QUuid>
#include <QVBoxLayout>

namespace halvestra {

namespace {

// A maxLines of 0 sets no limit on the view.
PbxText *line(const QString &text, std::function<PbxTextStyle(const PbxTheme &)> style,
              int maxLines = 0)
{
    PbxText *view = newPbxText(text, std::move(style));
    if (maxLines)
        view->setMaxLines(maxLines);
    return view;
}

// The page over the whole window; Escape closes it like its close control.
class FullWindowRoute : public PbxOverlayRoute
{
public:
    using PbxOverlayRoute::PbxOverlayRoute;

protected:
    // Gives the content the route's full rectangle, so the page covers everything beneath it.
    // There may be no content yet when this runs.
    void placeContent() override
    {
        if (content())
            content()->setGeometry(rect());
    }
};

} // namespace

// Query and name are folded in the same way before they are compared, and the match may lie
// anywhere in the name. A query of blanks is empty after trimming and keeps every conversation in
// the list.
bool forwardMatches(const Conversation &conversation, const QString &query)
{
    const QString folded = foldForSearch(query.trimmed());
    return folded.isEmpty() || foldForSearch(conversation.displayName()).contains(folded);
}

// The client message id is made once per screen, so a retry carries the same id as the first
// attempt.
ForwardScreen::ForwardScreen(ProviderContainer &container, Message message,
                             std::function<void(std::optional<QString>)> onClose, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_message(std::move(message))
    , m_onClose(std::move(onClose))
    , m_clientMessageId(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    setObjectName(QStringLiteral("forward-screen"));
    const AppLocalizations &l10n = AppLocalizations::of(this);
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 16, 8);
    bar->setSpacing(8);
    bar->addWidget(new DesktopIconButton(lucide::x, l10n.chatForwardClose(),
                                         [this] { m_onClose(std::nullopt); }));
    PbxText *title =
        line(l10n.chatForwardTitle(), [](const PbxTheme &t) { return t.text.titleMedium; });
    title->setHeading(true);
    bar->addWidget(title, 1, Qt::AlignVCenter);
    m_counter = line({}, [](const PbxTheme &t) { return t.text.bodySmall; });
    m_counter->setObjectName(QStringLiteral("forward-counter"));
    bar->addWidget(m_counter, 0, Qt::AlignVCenter);
    page->addLayout(bar);

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 8, 16, 16);
    column->setSpacing(12);
    page->addWidget(pbxScrollColumn(body, nullptr), 1);

    m_preview = new QVBoxLayout;
    column->addLayout(m_preview);
    m_banners = new QVBoxLayout;
    m_banners->setSpacing(8);
    column->addLayout(m_banners);

    // Search field, target list and comment share one parent, so the result view can hide them
    // together. The field and the comment box are not rebuilt, which keeps the typed text and the
    // cursor through each update.
    m_picking = new QWidget;
    auto *picking = new QVBoxLayout(m_picking);
    picking->setContentsMargins(0, 0, 0, 0);
    picking->setSpacing(8);
    // Typing changes only the filter; the selection is kept by id, so a chosen conversation stays
    // chosen while the filter hides its row.
    m_search = new PbxSearchField(l10n.chatForwardSearchHint(), [this](const QString &query) {
        m_query = query;
        rebuildBody();
    });
    picking->addWidget(m_search);
    auto *header = new QHBoxLayout;
    header->addWidget(
        line(l10n.chatForwardRecent(), [](const PbxTheme &t) { return t.text.groupHeader(); }), 1);
    header->addWidget(line(l10n.chatForwardLimit(), [](const PbxTheme &t) {
        return t.text.bodySmall.withColor(t.colors.textMuted);
    }));
    picking->addLayout(header);
    m_targets = new QVBoxLayout;
    m_targets->setSpacing(0);
    picking->addLayout(m_targets);
    m_comment = new PbxTextArea;
    m_comment->setObjectName(QStringLiteral("forward-comment"));
    m_comment->setInputMethodHints(Qt::ImhNone);
    // The box grows from one text line to four, plus 20 for its edges. At a line spacing of 18
    // that is 38 to 92.
    const int lineHeight = m_comment->fontMetrics().lineSpacing();
    m_comment->setMinimumHeight(lineHeight + 20);
    m_comment->setMaximumHeight(4 * lineHeight + 20);
    picking->addWidget(new PbxLabeled(l10n.chatForwardComment(), m_comment));
    picking->addWidget(line(l10n.chatForwardNote(), [](const PbxTheme &t) {
        return t.text.bodySmall.withColor(t.colors.textMuted);
    }));
    column->addWidget(m_picking);

    m_results = new QVBoxLayout;
    m_results->setSpacing(8);
    column->addLayout(m_results);
    m_errorText =
        line({}, [](const PbxTheme &t) { return t.text.bodySmall.withColor(t.colors.danger); });
    m_errorText->setObjectName(QStringLiteral("forward-error"));
    column->addWidget(m_errorText);
    column->addStretch(1);

    auto *footer = new QVBoxLayout;
    footer->setContentsMargins(16, 8, 16, 16);
    m_button = new PbxButton(PbxButtonKind::filled, {});
    m_button->setObjectName(QStringLiteral("forward-send"));
    m_button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_button->setMinimumHeightOverride(48);
    connect(m_button, &QAbstractButton::clicked, this, [this] { press(); });
    // The spinner sits in a layout on the button itself; rebuildBody() clears the button's text
    // while the spinner shows, so they do not overlap.
    auto *inButton = new QHBoxLayout(m_button);
    m_spinner = new PbxSpinner;
    m_spinner->setFixedSize(20, 20);
    inButton->addWidget(m_spinner, 0, Qt::AlignCenter);
    footer->addWidget(m_button);
    page->addLayout(footer);

    // One handler serves both providers: the chat state changes the targets and the offline
    // banner, the collaboration state decides whether files can go along. The direct call below
    // fills the page for the first time.
    const auto changed = [this](const auto &) { rebuild(); };
    container.watch(this, chatControllerProvider, changed);
    container.watch(this, collaborationProvider, changed);
    rebuild();
}

ForwardScreen::~ForwardScreen() = default;

QList<ForwardTargetRow *> ForwardScreen::targetRows() const
{
    QList<ForwardTargetRow *> rows;
    // The target layout may hold the "not found" text instead of rows; the cast leaves it out.
    for (int i = 0; i < m_targets->count(); ++i)
        if (auto *row = qobject_cast<ForwardTargetRow *>(m_targets->itemAt(i)->widget()))
            rows.append(row);
    return rows;
}

// Matters only for a message with attachments. A status that has not arrived yet counts as files
// being off, so the file names appear once the server has said that files are enabled.
bool ForwardScreen::filesOff() const
{
    const auto status = m_container.read(collaborationProvider)->state().status;
    return !m_message.attachments.isEmpty() && !(status && status->filesEnabled);
}

void ForwardScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), pbxThemeOf(this).colors.background);
}

void ForwardScreen::rebuild()
{
    rebuildPreview();
    rebuildBody();
}

// Rebuilds the card and the banners from nothing, as both depend on the provider states. Typing
// and selecting do not come through here, because they call rebuildBody() alone.
void ForwardScreen::rebuildPreview()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    clearLayout(m_preview);
    auto *card = new PbxBox([](const PbxTheme &t) { return t.colors.muted; }, 12);
    card->setObjectName(QStringLiteral("forward-preview"));
    auto *inCard = new QVBoxLayout(card);
    inCard->setContentsMargins(12, 10, 12, 10);
    inCard->setSpacing(4);
    // For a message that was itself forwarded, the card names the first author and time, not those
    // of the person who passed it on.
    const auto &from = m_message.forwardedFrom;
    const QString author = from ? from->authorName : m_message.author.displayName;
    const ChatTime sentAt = from ? from->sentAt : m_message.createdAt;
    const QString when =
        formatSkeleton(l10n, sentAt.toDateTime().toLocalTime(), DateSkeleton::MMMdHm);
    inCard->addWidget(line(l10n.chatForwardFrom(author, when), [](const PbxTheme &t) {
        return t.text.bodySmall.withWeight(600).withColor(t.colors.textMuted);
    }));
    // Mention tokens become readable names before the text is shown. A message without text, such
    // as one with files alone, gets no empty line.
    const QString text = renderMentionTokens(m_message.text.value_or(QString()), m_message.mentions,
                                             l10n.chatMentionEveryone());
    if (!text.isEmpty())
        inCard->addWidget(line(
            text, [](const PbxTheme &t) { return t.text.bodyMedium; }, 4));
    const bool off = filesOff();
    if (!off) {
        for (const NodeRef &file : m_message.attachments) {
            auto *row = new QHBoxLayout;
            row->setSpacing(6);
            row->addWidget(new PbxIcon(lucide::paperclip, 14,
                                       [](const PbxTheme &t) { return t.colors.textMuted; }));
            row->addWidget(line(
                               file.name, [](const PbxTheme &t) { return t.text.bodySmall; }, 1),
                           1);
            inCard->addLayout(row);
        }
    }
    m_preview->addWidget(card);

    clearLayout(m_banners);
    if (off)
        m_banners->addWidget(new PbxInfoBanner({}, l10n.chatForwardFilesOff(), lucide::fileX));
    if (m_container.read(chatControllerProvider)->state().link == ChatLink::offline)
        m_banners->addWidget(new PbxInfoBanner({}, l10n.chatForwardOffline(), lucide::wifiOff));
}

// Brings the counter, the rows, the results, the error and the button in line with the members.
// Whoever changes m_selected, m_failed, m_forwarded, m_error or m_sending must call it afterwards,
// or the page keeps showing the old state.
void ForwardScreen::rebuildBody()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const ChatState chat = m_container.read(chatControllerProvider)->state();
    // The mode is not stored but derived from m_failed, so the two cannot disagree.
    const bool resultMode = !m_failed.isEmpty();

    m_counter->setText(!m_selected.isEmpty() && !resultMode
                           ? l10n.chatForwardSelected(m_selected.size())
                           : QString());
    m_counter->setVisible(!m_counter->text().isEmpty());

    m_picking->setVisible(!resultMode);
    clearLayout(m_targets);
    if (!resultMode) {
        int shown = 0;
        for (const Conversation &conversation : chat.conversations) {
            if (!forwardMatches(conversation, m_query))
                continue;
            const bool selected = m_selected.contains(conversation.id);
            // At the limit the unselected rows are disabled, while selected ones stay enabled so
            // that a choice can be taken back. A read-only conversation is disabled in either
            // case.
            const bool enabled =
                !conversation.readOnly() && (selected || m_selected.size() < maxTargets);
            // The row's callback outlives this loop and the local chat state, so it holds its own
            // copy of the id.
            const QString id = conversation.id;
            m_targets->addWidget(new ForwardTargetRow(
                conversation, selected, enabled, [this, id] { toggle(id); }, this));
            ++shown;
        }
        if (shown == 0) {
            PbxText *none =
                line(l10n.chatForwardNotFound(m_query.trimmed()), [](const PbxTheme &t) {
                    return t.text.bodyMedium.withColor(t.colors.textMuted);
                });
            none->setObjectName(QStringLiteral("forward-not-found"));
            m_targets->addWidget(none);
        }
    }

    clearLayout(m_results);
    if (resultMode) {
        if (m_forwarded > 0) {
            PbxText *done = line(l10n.chatForwardedTo(m_forwarded), [](const PbxTheme &t) {
                return t.text.bodyMedium.withWeight(500);
            });
            done->setObjectName(QStringLiteral("forward-done"));
            m_results->addWidget(done);
        }
        // The name is looked up in the current chat state. A conversation that is no longer there
        // still gets its banner, with an empty name.
        for (const QString &id : m_failed) {
            const auto conversation = chat.byId(id);
            auto *banner = new PbxInfoBanner(
                {},
                l10n.chatForwardNotReached(conversation ? conversation->displayName() : QString()),
                lucide::circleExclamation);
            banner->setObjectName(QStringLiteral("forward-not-reached"));
            m_results->addWidget(banner);
        }
    }
    m_errorText->setText(m_error.value_or(QString()));
    m_errorText->setVisible(m_error.has_value());

    // The order of these cases matters: sending comes first, so an update from a provider during
    // the request cannot enable the button again. Retry comes before the selection, because
    // m_selected is still filled in the result view.
    m_spinner->setVisible(m_sending);
    if (m_sending) {
        m_button->setText({});
        m_button->setEnabled(false);
    } else if (resultMode) {
        m_button->setText(l10n.chatActionRetry());
        m_button->setEnabled(true);
    } else if (!m_selected.isEmpty()) {
        m_button->setText(l10n.chatForwardTo(m_selected.size()));
        m_button->setEnabled(true);
    } else {
        m_button->setText(l10n.chatForwardChoose());
        m_button->setEnabled(false);
    }
}

void ForwardScreen::toggle(const QString &conversationId)
{
    // removeOne() tells whether the id was there, so one call both tests and deselects. New ids go
    // to the end, which keeps the order in which they were picked.
    if (!m_selected.removeOne(conversationId))
        m_selected.append(conversationId);
    rebuildBody();
}

void ForwardScreen::press()
{
    if (m_sending)
        return;
    // After a failure only the conversations not reached are tried again; those that already got
    // the message are left out.
    const QStringList targets = m_failed.isEmpty() ? m_selected : m_failed;
    if (targets.isEmpty())
        return;
    unawaited(send(targets), ignoreTaskError);
}

// The targets are taken by value, because the coroutine goes on after press() has returned and
// m_failed or m_selected may change meanwhile.
QCoro::Task<void> ForwardScreen::send(QStringList targets)
{
    // The page can be closed while the request runs. This pointer shows after the wait whether the
    // members may still be touched.
    QPointer<ForwardScreen> self(this);
    m_sending = true;
    m_error.reset();
    rebuildBody();
    // On a retry the comment box is hidden but keeps its text, so the same comment is sent again.
    // Blanks alone count as no comment; otherwise the text goes out as typed, untrimmed.
    const QString typed = m_comment->toPlainText();
    const std::optional<QString> comment =
        typed.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(typed);
    ChatController *chat = m_container.read(chatControllerProvider);
    std::optional<ApiException> failure;
    QList<ForwardResult> results;
    if (!chat->api()) {
        // Without the collaboration client nothing is sent: told like a request with no answer.
        failure = ApiException::unavailable();
    } else {
        try {
            results = co_await chat->forward(m_message, m_clientMessageId, comment, targets);
        } catch (const ApiException &error) {
            failure = error;
        }
    }
    // Must stand before any use of a member or of the localisations.
    if (!self)
        co_return;
    const AppLocalizations &l10n = AppLocalizations::of(this);
    m_sending = false;
    if (failure) {
        // Status 0 stands for a request that got no answer and is shown as being offline; other
        // failures get their own message.
        m_error = failure->statusCode() == 0 ? l10n.chatForwardOffline()
                                             : chatErrorMessage(l10n, *failure);
        // A first attempt that fails as a whole marks all its targets as not reached, which opens
        // the result view with Retry. On a retry m_failed already holds these targets and stays as
        // it is.
        if (m_failed.isEmpty())
            m_failed = targets;
        rebuildBody();
        co_return;
    }
    QStringList failed;
    // Counts on from earlier attempts. If two of three targets are reached, the page shows 2 and
    // keeps one in m_failed; when the retry reaches that one, the total is 3 and the page closes
    // with it.
    int total = m_forwarded;
    for (const ForwardResult &result : results) {
        if (result.sent)
            ++total;
        else
            failed.append(result.conversationId);
    }
    m_forwarded = total;
    if (failed.isEmpty()) {
        // The callback may dismiss the route that holds this page, so nothing here uses the
        // members afterwards.
        m_onClose(l10n.chatForwardedTo(total));
        co_return;
    }
    m_failed = failed;
    rebuildBody();
}

QCoro::Task<void> showForwardScreen(QWidget *context, ProviderContainer &container, Message message)
{
    PbxOverlayLayer *layer = PbxOverlayLayer::of(context);
    auto *route = new FullWindowRoute(layer);
    route->setObjectName(QStringLiteral("forward-route"));
    // Theme and localisations must be on the route before the screen is created, because the
    // ForwardScreen constructor already looks them up through its parent.
    setPbxTheme(route, pbxThemeOf(context));
    setLocalizationScope(route, AppLocalizations::of(context));
    // Both pointers are guarded, since the callback may run when the route or the layer is already
    // gone.
    QPointer<PbxOverlayRoute> routeRef(route);
    QPointer<QWidget> window(layer);
    auto *screen = new ForwardScreen(
        container, std::move(message),
        [routeRef, window](std::optional<QString> snack) {
            // The page is dismissed first, and the message then appears on the window's layer,
            // which outlasts the route. Closing without sending passes no text and shows none.
            if (routeRef)
                routeRef->dismiss();
            if (snack && window)
                showPbxSnack(window, *snack);
        },
        route);
    route->setContent(new DesktopTitleBarInset(screen));
    layer->adopt(route);
    // Focus is set after the layer has taken the route, so the user can type a search at once.
    screen->searchField()->edit()->setFocus(Qt::OtherFocusReason);
    co_await route->result();
}

} // namespace halvestra
