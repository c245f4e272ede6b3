/*
 * Builds the details page from shared state and runs the changes started on it. A change in any of
 * four watched providers leads to rebuild(), which clears the page and lays it out again from
 * fresh reads. The actions are coroutines that ask through a dialog where needed and send the
 * change to the chat controller by way of attempt(). A failure lands in m_error for the next
 * rebuild to show, except in rename(), which hands it to its sheet. The screen may be destroyed
 * during a wait, so each action holds a QPointer and tests it before using the screen again.
 */
#include "app/screens/chat/conversation_details_screen.h"

#include "app/screens/chat/actor_avatar.h"
#include "app/screens/chat/cleared_layout.h"
#include "app/screens/chat/conversation_members_view.h"
#include "app/shell/phone_status_banner.h"
#include "design/desktop_icon_button.h"
#include "design/empty_state_view.h"
#include "design/notice.h"
#include "design/pbx_button.h"
#include "design/pbx_choice_records.h"
#include "design/pbx_confirm_dialog.h"
#include "design/pbx_group_card.h"
#include "design/pbx_icon.h"
#include "design/pbx_list_row.h"
#include "design/pbx_options_dialog.h"
#include "design/pbx_panel_dialog.h"
#include "design/pbx_scroll_column.h"
#include "design/pbx_spinner.h"
#include "design/pbx_text.h"
#include "design/pbx_text_dialog.h"
#include "design/pbx_theme.h"
#include "features/chat/chat_controller.h"
#include "features/chat/chat_presence_controller.h"
#include "features/chat/collaboration_controller.h"
#include "features/chat/conversation.h"
#include "features/chat/conversation_members.h"
#include "features/phone/phone_calls.h"
#include "features/phone/phone_controller.h"
#include "l10n/app_localizations.h"
#include "l10n/chat_messages.h"
#include "platform/api/api_exception.h"
#include "runtime/async/unawaited.h"
#include "runtime/navigation/route_requests.h"
#include "runtime/navigation/routes.h"
#include "runtime/platform_capabilities.h"
#include "runtime/providers/provider_container.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

#include <stdexcept>

namespace halvestra {

namespace {

// A row of the details card: icon, label, and a chevron when it does something.
PbxListRow *detailRow(char32_t icon, const QString &label, std::function<void()> onTap,
                      QWidget *trailing = nullptr)
{
    auto *row = new PbxListRow(label);
    row->setMinHeight(52);
    row->setLeading(new PbxIcon(icon, 20, [](const PbxTheme &t) { return t.colors.textMuted; }));
    // A trailing widget takes the chevron's place even on a row that can be tapped. With neither a
    // widget nor an action the right end stays empty.
    if (trailing)
        row->addTrailing(trailing);
    else if (onTap)
        row->addTrailing(new PbxIcon(lucide::chevronRight, 18,
                                     [](const PbxTheme &t) { return t.colors.textMuted; }));
    if (onTap)
        row->setOnTap(std::move(onTap));
    return row;
}

// Without a collaboration link the controller cannot ask: said as for no answer.
template<typename F>
QCoro::Task<std::optional<ApiException>> attempt(F change)
{
    // Turns a failure into a value the caller can test: none means the change went through.
    // Exceptions of other types still pass on to whoever awaits this task.
    try {
        // `change` was taken by value and so lives in this coroutine's frame. If it is a lambda
        // whose body is itself a coroutine, its captures stay valid until the wait ends.
        auto running = change();
        co_await std::move(running);
    } catch (const ApiException &error) {
        co_return error;
    } catch (const std::runtime_error &) {
        co_return ApiException::unavailable();
    }
    co_return std::nullopt;
}

} // namespace

QString notifyLevelLabel(const AppLocalizations &l10n, NotifyLevel level)
{
    switch (level) {
    case NotifyLevel::mentions:
        return l10n.chatNotifyMentions();
    case NotifyLevel::none:
        return l10n.chatNotifyNone();
    // Breaking out instead of returning gives the function a return on every path, and a value
    // outside the three cases reads as "all" too.
    case NotifyLevel::all:
        break;
    }
    return l10n.chatNotifyAll();
}

ConversationDetailsScreen::ConversationDetailsScreen(ProviderContainer &container,
                                                     QString conversationId, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_id(std::move(conversationId))
{
    setObjectName(QStringLiteral("conversation-details"));
    m_page = new QVBoxLayout(this);
    m_page->setContentsMargins(0, 0, 0, 0);
    m_page->setSpacing(0);
    // The new state passed in is ignored, because rebuild() reads the providers itself. That lets
    // one generic lambda serve four different state types.
    const auto again = [this](const auto &) { rebuild(); };
    container.watch(this, chatControllerProvider, again);
    container.watch(this, chatPresenceProvider, again);
    container.watch(this, collaborationProvider, again);
    container.watch(this, phoneControllerProvider, again);
    // The localisation lookup in rebuild() already happens here, during construction, when only
    // the parent passed in stands above this widget.
    rebuild();
}

// Looks the id up in the chat state at the moment of the call and returns by value, so a caller
// may keep the result across a wait, though it then shows the conversation as it was before.
std::optional<Conversation> ConversationDetailsScreen::conversation() const
{
    return m_container.read(chatControllerProvider)->state().byId(m_id);
}

// None until a collaboration status has come in that carries an actor. The members view is given
// that none as it is.
std::optional<QString> ConversationDetailsScreen::ownActorId() const
{
    const auto &status = m_container.read(collaborationProvider)->state().status;
    if (!status || !status->actor)
        return std::nullopt;
    return status->actor->id;
}

void ConversationDetailsScreen::paintEvent(QPaintEvent *)
{
    // The theme is looked up at each paint, so a changed background colour shows with the next
    // repaint and needs no rebuild.
    QPainter painter(this);
    painter.fillRect(rect(), pbxThemeOf(this).colors.background);
}

void ConversationDetailsScreen::buildGone()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    auto *gone = new EmptyStateView(lucide::messageSquareOff, l10n.chatConversationGone(),
                                    l10n.chatConversationGoneBody());
    gone->setObjectName(QStringLiteral("details-gone"));
    // The stretch gives the view all the height left under the bar, which rebuild() has added
    // before calling this.
    m_page->addWidget(gone, 1);
}

// The page layout is the only widget or layout pointer kept in a member, so clearing the page
// leaves no stale one behind. Besides the watches, run(), setLevel() and leave() call this after
// changing m_error or m_savingLevel, since setting those fields alone redraws nothing.
void ConversationDetailsScreen::rebuild()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    clearLayout(m_page);
    const std::optional<Conversation> found = conversation();
    // Set on each rebuild and in both directions: a conversation that comes back into the state
    // brings the full page back.
    m_gone = !found;
    const bool desktop = m_container.read(platformCapabilitiesProvider).isDesktop();

    // The bar.
    auto *bar = new QWidget;
    bar->setFixedHeight(desktop ? 64 : 44);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(desktop ? 20 : 4, 0, 12, 0);
    // Close goes to the conversation's own route, so it is offered only while the conversation
    // exists. A desktop page whose conversation is gone gets the back button, as on a phone.
    if (desktop && found) {
        PbxText *title = newPbxText(l10n.chatConversationDetails(), [](const PbxTheme &t) {
            return t.text.titleMedium.withWeight(600);
        });
        title->setHeading(true);
        barRow->addWidget(title, 1, Qt::AlignVCenter);
        auto *close = new DesktopIconButton(lucide::x, l10n.chatDetailsClose(), [this] {
            m_container.read(routeRequestsProvider)->go(Routes::conversation(m_id));
        });
        close->setObjectName(QStringLiteral("details-close"));
        barRow->addWidget(close);
    } else {
        auto *back = new PbxButton(PbxButtonKind::text, l10n.chatDetailsBack());
        back->setObjectName(QStringLiteral("details-back"));
        connect(back, &QAbstractButton::clicked, this, [this] {
            // The shared pointer keeps the route requests alive until pop() returns, whatever the
            // pop tears down. With nothing to pop the click does nothing.
            std::shared_ptr<RouteRequests> routes = m_container.read(routeRequestsProvider);
            if (routes->canPop())
                routes->pop();
        });
        barRow->addWidget(back, 0, Qt::AlignVCenter);
        barRow->addStretch(1);
    }
    m_page->addWidget(bar);
    if (!found) {
        buildGone();
        return;
    }
    const Conversation c = *found;
    const bool group = c.kind == ConversationKind::group;
    const bool owner = c.role == MemberRole::owner;
    m_page->addWidget(new PhoneProblemBanner(m_container, QMargins(16, 0, 16, 8), this));

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 16, 16, 24);
    column->setSpacing(16);
    m_page->addWidget(pbxScrollColumn(body, nullptr), 1);

    // The header block.
    const ChatPeople people = m_container.read(chatPresenceProvider)->state();
    // The live person, for a direct peer that the presence state knows. Otherwise the avatar gets
    // no presence and the subtitle no department.
    const std::optional<Person> peer = !group && c.peer && people.contains(c.peer->id)
                                           ? std::optional(people.value(c.peer->id))
                                           : std::nullopt;
    // The live number goes before the label stored with the conversation: with a subscriber number
    // of 204 and a label of 201, the page shows and dials 204. A group never gets a number.
    std::optional<QString> number;
    if (!group && c.peer)
        number = peer && peer->subscriberNumber ? peer->subscriberNumber : c.peer->numberLabel;
    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(new ActorAvatar(
        c.displayName(), peer ? std::optional(peer->presence) : std::nullopt, 56, group));
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    PbxText *name =
        newPbxText(c.displayName(), [](const PbxTheme &t) { return t.text.titleLarge; });
    name->setObjectName(QStringLiteral("details-name"));
    name->setHeading(true);
    names->addWidget(name);
    QStringList subtitle;
    if (group) {
        subtitle << l10n.chatDetailsMembers(double(c.members));
    } else {
        if (number)
            subtitle << l10n.chatPeopleNumber(*number);
        if (peer && peer->departmentName && !peer->departmentName->isEmpty())
            subtitle << *peer->departmentName;
    }
    // With neither a number nor a department the joined text is empty, but the label is still
    // added.
    PbxText *sub = newPbxText(subtitle.join(QStringLiteral(", ")), [](const PbxTheme &t) {
        return t.text.bodyMedium.withColor(t.colors.textMuted);
    });
    sub->setObjectName(QStringLiteral("details-subtitle"));
    names->addWidget(sub);
    header->addLayout(names, 1);
    if (group && owner) {
        PbxButton *renameButton = PbxButton::iconButton(lucide::pencil, l10n.chatDetailsRename());
        renameButton->setObjectName(QStringLiteral("details-rename"));
        renameButton->setToolTip(l10n.chatDetailsRename());
        // A click handler cannot await, so the task is started and let go, with ignoreTaskError
        // for whatever it still throws. Failures the user should see are reported by the action
        // itself. The other handlers on this page work the same way.
        connect(renameButton, &QAbstractButton::clicked, this,
                [this] { unawaited(rename(), ignoreTaskError); });
        header->addWidget(renameButton, 0, Qt::AlignVCenter);
    }
    column->addLayout(header);

    // The message outlives rebuilds caused by the watches. It stays until run() or leave() starts
    // the next change and resets it.
    if (m_error) {
        auto *notice = new Notice(*m_error, true);
        notice->setObjectName(QStringLiteral("details-error"));
        column->addWidget(notice);
    }

    // The rows.
    QList<QWidget *> rows;
    // A peer who has left gets no call row, even when a number is still known.
    const bool departed = c.peer && c.peer->state == ActorState::departed;
    if (!group && number && !departed) {
        // The number and the name are copied into the handler, since the locals they come from end
        // with this rebuild while the row lives on.
        PbxListRow *call = detailRow(lucide::phone, l10n.chatDetailsCall(),
                                     [this, dial = *number, who = c.displayName()] {
                                         m_container.read(phoneCallsProvider)->call(dial, who);
                                     });
        call->setObjectName(QStringLiteral("details-call"));
        // Correct only for the phone state read now. The watch on the phone controller rebuilds
        // the page when that changes.
        call->setEnabled(m_container.read(phoneControllerProvider)->state().canDial());
        rows << call;
    }
    QWidget *spinner = nullptr;
    // While a level is being saved the row shows the spinner in the chevron's place and gets an
    // empty action, so a tap cannot open a second choice.
    if (m_savingLevel) {
        spinner = new PbxSpinner;
        spinner->setFixedSize(18, 18);
    }
    PbxListRow *level =
        detailRow(c.notifyLevel == NotifyLevel::all ? lucide::bellRing : lucide::messageSquareOff,
                  l10n.chatDetailsNotifications(notifyLevelLabel(l10n, c.notifyLevel)),
                  m_savingLevel ? std::function<void()>() : std::function<void()>([this] {
                      unawaited(pickNotifyLevel(), ignoreTaskError);
                  }),
                  spinner);
    level->setObjectName(QStringLiteral("details-level"));
    rows << level;
    const auto &status = m_container.read(collaborationProvider)->state().status;
    // Needs a group with a space of its own and a status that says files are enabled. Until a
    // status arrives the row is missing, and the collaboration watch adds it later.
    if (group && c.spaceId && status && status->filesEnabled) {
        PbxListRow *files =
            detailRow(lucide::folder, l10n.chatGroupFiles(), [this, space = *c.spaceId] {
                m_container.read(routeRequestsProvider)->push(Routes::folder(space));
            });
        files->setObjectName(QStringLiteral("details-files"));
        rows << files;
    }
    column->addWidget(new PbxGroupCard(rows, 52));

    if (group) {
        ConversationMembersView::Actions actions;
        // The members handed back here are the ones addPeople() leaves out of its picker.
        actions.add = [this](const QList<ConversationMember> &members) {
            unawaited(addPeople(members), ignoreTaskError);
        };
        actions.remove = [this](const ConversationMember &member) {
            unawaited(remove(member), ignoreTaskError);
        };
        column->addWidget(
            new ConversationMembersView(m_container, m_id, owner, ownActorId(), actions, body));
        auto *leaveButton = new PbxButton(PbxButtonKind::outlined, l10n.chatDetailsLeave());
        leaveButton->setObjectName(QStringLiteral("details-leave"));
        leaveButton->setForegroundFn([](const PbxTheme &t) { return t.colors.danger; });
        connect(leaveButton, &QAbstractButton::clicked, this,
                [this] { unawaited(leave(), ignoreTaskError); });
        column->addWidget(leaveButton);
    }
    // Takes up the spare height, so that a short page keeps its content at the top.
    column->addStretch(1);
}

QCoro::Task<void> ConversationDetailsScreen::run(std::function<QCoro::Task<void>()> change)
{
    // Taken before the first wait, because `this` may be gone after it. From then on `self` is
    // tested before any member is used.
    QPointer<ConversationDetailsScreen> self(this);
    m_error.reset();
    // Removes the old error from view, and also puts up the spinner for setLevel(), which raises
    // m_savingLevel just before it calls run().
    rebuild();
    const std::optional<ApiException> failure = co_await attempt(std::move(change));
    if (!self)
        co_return;
    if (failure) {
        m_error = chatErrorMessage(AppLocalizations::of(this), *failure);
        rebuild();
        co_return;
    }
    // Reached on success only, so a failed change keeps the member list as it was. There is no
    // rebuild here: a changed conversation reaches the page through the chat watch.
    m_container.invalidate(conversationMemberListProvider(m_id));
}

QCoro::Task<void> ConversationDetailsScreen::setLevel(NotifyLevel level)
{
    QPointer<ConversationDetailsScreen> self(this);
    // Must be set before run(), whose first rebuild draws the row from it.
    m_savingLevel = true;
    ChatController *chat = m_container.read(chatControllerProvider);
    // The change carries the controller and a copy of the id instead of `this`, so it does not
    // depend on the screen while it runs.
    const QString id = m_id;
    co_await run([chat, id, level] { return chat->setNotifyLevel(id, level); });
    if (!self)
        co_return;
    // run() returns normally after a failure that attempt() caught, so the flag comes down then
    // too. The rebuild takes the spinner away and makes the row tappable again, with the error
    // text if there is one.
    m_savingLevel = false;
    rebuild();
}

QCoro::Task<void> ConversationDetailsScreen::pickNotifyLevel()
{
    const std::optional<Conversation> c = conversation();
    // The row has no action during a save, but this method is public and can be called without it.
    if (!c || m_savingLevel)
        co_return;
    QPointer<ConversationDetailsScreen> self(this);
    const AppLocalizations &l10n = AppLocalizations::of(this);
    QList<PbxOption<NotifyLevel>> options{
        {NotifyLevel::all, l10n.chatNotifyAll(), l10n.chatNotifyAllDetail()},
        {NotifyLevel::mentions, l10n.chatNotifyMentions(), l10n.chatNotifyMentionsDetail()},
        {NotifyLevel::none, l10n.chatNotifyNone(), l10n.chatNotifyNoneDetail()},
    };
    PbxOptionsExtras extras;
    extras.subtitle = l10n.chatDetailsLevelSubtitle();
    extras.closeLabel = l10n.chatPeopleClose();
    if (c->kind == ConversationKind::group)
        extras.footnote = l10n.chatDetailsLevelFootnote();
    auto asking = showPbxOptions(this, options, c->notifyLevel,
                                 l10n.chatDetailsNotifications(c->displayName()), extras);
    const auto chosen = co_await std::move(asking);
    // The comparison is with the level seen when the dialog opened. Opened at mentions, choosing
    // mentions again sends nothing, while choosing none goes on to setLevel().
    if (!self || !chosen || chosen->value == c->notifyLevel)
        co_return;
    co_await setLevel(chosen->value);
}

QCoro::Task<void> ConversationDetailsScreen::rename()
{
    const std::optional<Conversation> c = conversation();
    if (!c)
        co_return;
    const AppLocalizations &l10n = AppLocalizations::of(this);
    ChatController *chat = m_container.read(chatControllerProvider);
    // The version seen when the sheet opened, sent again with every submission from it.
    const qint64 version = c->version;
    const QString id = m_id;
    // Captured by the sheet's callback in place of `this`. An answer may come after the screen is
    // gone, and the error message needs a live widget to find its language.
    QPointer<ConversationDetailsScreen> self(this);
    auto sheet = showPbxTextSheet(
        this, l10n.chatDetailsRename(), l10n.chatGroupName(), l10n.chatDetailsSave(),
        l10n.chatDetailsCancel(),
        [chat, id, version, self](QString text) -> QCoro::Task<std::optional<QString>> {
            // The result is none when the rename went through, a message when it failed, and an
            // empty string for a blank title or a screen that is gone. For example, "  Sales " is
            // sent as "Sales", while "   " sends nothing.
            const QString title = text.trimmed();
            if (title.isEmpty())
                co_return QString();
            const std::optional<ApiException> failure = co_await attempt(
                [chat, id, title, version] { return chat->rename(id, title, version); });
            if (!failure)
                co_return std::nullopt;
            co_return self ? chatErrorMessage(AppLocalizations::of(self.data()), *failure)
                           : QString();
        },
        c->title.value_or(QString()));
    // Nothing of the screen is used after this wait, so no test of `self` follows.
    co_await std::move(sheet);
}

QCoro::Task<void> ConversationDetailsScreen::leave()
{
    QPointer<ConversationDetailsScreen> self(this);
    const AppLocalizations &l10n = AppLocalizations::of(this);
    auto asking = showPbxConfirm(this, l10n.chatDetailsLeaveTitle(), l10n.chatDetailsLeaveBody(),
                                 l10n.chatDetailsLeave(), l10n.chatDetailsCancel());
    // The wait stands first in the condition so that `self` is tested after the answer, not before
    // it.
    if (!co_await std::move(asking) || !self)
        co_return;
    // These are the steps of run() with another ending: a success goes to the chat list instead of
    // fetching the members of a group the user has just left.
    m_error.reset();
    rebuild();
    ChatController *chat = m_container.read(chatControllerProvider);
    const QString id = m_id;
    const std::optional<ApiException> failure =
        co_await attempt([chat, id] { return chat->leave(id); });
    if (!self)
        co_return;
    if (failure) {
        m_error = chatErrorMessage(AppLocalizations::of(this), *failure);
        rebuild();
        co_return;
    }
    m_container.read(routeRequestsProvider)->go(Routes::chat());
}

// The member is taken by value because the coroutine outlives the call. A rebuild during the
// dialog replaces the members view, and a reference into it could dangle.
QCoro::Task<void> ConversationDetailsScreen::remove(ConversationMember member)
{
    QPointer<ConversationDetailsScreen> self(this);
    const AppLocalizations &l10n = AppLocalizations::of(this);
    auto asking = showPbxConfirm(this, l10n.chatDetailsRemoveTitle(member.displayName),
                                 l10n.chatDetailsRemoveBody(), l10n.chatDetailsRemove(),
                                 l10n.chatDetailsCancel());
    if (!co_await std::move(asking) || !self)
        co_return;
    ChatController *chat = m_container.read(chatControllerProvider);
    const QString id = m_id;
    co_await run([chat, id, who = member.id] { return chat->removeMember(id, who); });
}

QCoro::Task<void> ConversationDetailsScreen::addPeople(QList<ConversationMember> members)
{
    QPointer<ConversationDetailsScreen> self(this);
    // The ids of the present members, so that the picker can leave them out.
    QSet<QString> leftOut;
    for (const ConversationMember &member : members)
        leftOut.insert(member.id);
    // The panel's factory captures the container and the localisation by reference, so both must
    // outlive the panel.
    ProviderContainer &container = m_container;
    const AppLocalizations &l10n = AppLocalizations::of(this);
    auto panel =
        showPbxPanel<Person>(this, [&container, &l10n, leftOut](const PbxPanelHandle &handle) {
            return new AddMemberSheet(container, l10n, leftOut,
                                      [handle](const Person &person) { handle.close(person); });
        });
    // The person passed to handle.close() arrives here. A panel that ends without one changes
    // nothing.
    const std::optional<Person> picked = co_await std::move(panel);
    if (!picked || !self)
        co_return;
    ChatController *chat = m_container.read(chatControllerProvider);
    const QString id = m_id;
    co_await run([chat, id, who = picked->id] { return chat->addMember(id, who); });
}

} // namespace halvestra
