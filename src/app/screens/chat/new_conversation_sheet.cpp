/*
 * Shows a searchable list of people from which the user opens a direct conversation or moves on to
 * making a group. The search field passes its query to the results, which call back into the sheet
 * for the person rows and the leading entry. A tap on a person sets m_opening, which both blocks
 * further taps and marks the row that gets the spinner, and then starts a coroutine. Success
 * dismisses the panel and navigates; failure clears the mark and shows a notice, so the user can
 * try again.
 */
#include "app/screens/chat/new_conversation_sheet.h"

#include "app/screens/chat/people_picker.h"
#include "design/desktop_icon_button.h"
#include "design/notice.h"
#include "design/pbx_box.h"
#include "design/pbx_icon.h"
#include "design/pbx_list_row.h"
#include "design/pbx_sheet_grabber.h"
#include "design/pbx_spinner.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "features/chat/chat_controller.h"
#include "features/chat/collaboration_controller.h"
#include "features/chat/conversation.h"
#include "l10n/app_localizations.h"
#include "l10n/chat_messages.h"
#include "platform/api/api_exception.h"
#include "runtime/async/unawaited.h"
#include "runtime/navigation/route_requests.h"
#include "runtime/navigation/routes.h"
#include "runtime/providers/provider_container.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <stdexcept>

namespace halvestra {

namespace {

// The entry that leads on to a new group.
PbxListRow *makeNewGroupEntry(const AppLocalizations &l10n, std::function<void()> onTap)
{
    auto *row = new PbxListRow(l10n.chatNewGroup());
    row->setObjectName(QStringLiteral("new-group-entry"));
    auto *circle = new PbxBox([](const PbxTheme &t) { return t.colors.primarySoft; }, 20);
    circle->setFixedSize(40, 40);
    auto *inCircle = new QHBoxLayout(circle);
    inCircle->setContentsMargins(0, 0, 0, 0);
    inCircle->addWidget(
        new PbxIcon(lucide::users, 20, [](const PbxTheme &t) { return t.colors.onPrimarySoft; }), 0,
        Qt::AlignCenter);
    row->setLeading(circle);
    row->setSubtitle(l10n.chatNewGroupDetail());
    row->setMinHeight(64);
    row->setAccessibleName(l10n.chatNewGroup());
    row->setOnTap(std::move(onTap));
    return row;
}

// An unknown status counts as open, so the entry is there before the status has arrived. The
// user's own role is not looked at: with the administrators setting the entry is hidden from
// administrators too.
bool groupsOpenToUser(const CollaborationState &collaboration)
{
    return !collaboration.status ||
           collaboration.status->groupCreation != GroupCreation::administrators;
}

} // namespace

NewConversationSheet::NewConversationSheet(ProviderContainer &container, PbxPanelHandle handle,
                                           const AppLocalizations &language, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_handle(std::move(handle))
{
    // Has to come before the first lookup of texts: the sheet may be built without a parent and
    // then has no scope to inherit.
    setLocalizationScope(this, language);
    setObjectName(QStringLiteral("new-conversation-sheet"));
    const AppLocalizations &l10n = AppLocalizations::of(this);
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(new PbxSheetGrabber);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(8, 4, 8, 4);
    auto *close =
        new DesktopIconButton(lucide::x, l10n.chatPeopleClose(), [this] { m_handle.dismiss(); });
    bar->addWidget(close);
    PbxText *title = newPbxText(l10n.chatNewConversationTitle(),
                                [](const PbxTheme &t) { return t.text.titleMedium; });
    title->setHeading(true);
    title->setAlignment(Qt::AlignCenter);
    bar->addWidget(title, 1);
    // Balances the close button so the title sits in the middle.
    bar->addSpacing(close->sizeHint().width());
    auto *barBox = new QWidget;
    barBox->setFixedHeight(52);
    barBox->setLayout(bar);
    page->addWidget(barBox);

    auto *fields = new QVBoxLayout;
    fields->setContentsMargins(16, 4, 16, 8);
    fields->setSpacing(8);
    // The callback uses m_results, which is created further down, so a query may be reported only
    // after that.
    m_search = new PeopleSearchField(
        container, l10n.chatNewConversationHint(),
        [this](const QString &query) {
            m_query = query;
            m_results->setQuery(query);
        },
        this);
    fields->addWidget(m_search);
    m_notice = new Notice({}, true);
    m_notice->setObjectName(QStringLiteral("new-conversation-error"));
    m_notice->hide();
    fields->addWidget(m_notice);
    page->addLayout(fields);

    m_results = new PeopleResults(
        container,
        [this](const Person &person, QWidget *parent) {
            // Rows are made afresh from m_opening, so a change to it becomes visible only through
            // m_results->refresh().
            auto *spinner = m_opening == person.id ? new PbxSpinner : nullptr;
            if (spinner)
                spinner->setFixedSize(20, 20);
            // The row keeps a copy of the person, as the tap comes long after this call has
            // returned.
            return new PersonRow(
                person, [this, person] { open(person); }, spinner, std::nullopt, parent);
        },
        [this](QWidget *) { return leading(); }, this);
    page->addWidget(m_results, 1);

    auto *footer = new QWidget;
    footer->setObjectName(QStringLiteral("new-conversation-footer"));
    auto *inFooter = new QVBoxLayout(footer);
    inFooter->setContentsMargins(16, 12, 16, 16);
    inFooter->addWidget(newPbxText(l10n.chatNewConversationFooter(), [](const PbxTheme &t) {
        return t.text.bodySmall.withColor(t.colors.textMuted);
    }));
    page->addWidget(footer);

    // The collaboration status can arrive or change while the sheet is open, and leading() must
    // then decide again about the group entry.
    container.watch(this, collaborationProvider, [this](const auto &) { m_results->refresh(); });
}

// The entry is offered while the search is empty and gives way to the matches once a query is
// typed. On the empty return m_newGroupEntry is not touched: as a QPointer it turns null by itself
// when the old entry is deleted.
QList<QWidget *> NewConversationSheet::leading()
{
    if (!m_query.isEmpty() || !groupsOpenToUser(m_container.read(collaborationProvider)->state()))
        return {};
    PbxListRow *entry = makeNewGroupEntry(AppLocalizations::of(this), [this] { newGroup(); });
    m_newGroupEntry = entry;
    return {entry};
}

// The line is painted on the sheet beneath the footer widget, so it shows as long as the footer
// paints no background of its own. The footer is found by the object name set in the constructor;
// the two names have to stay the same.
void NewConversationSheet::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const PbxColors &colors = pbxThemeOf(this).colors;
    // The footer's line.
    if (QWidget *footer = findChild<QWidget *>(QStringLiteral("new-conversation-footer")))
        painter.fillRect(QRect(0, footer->y(), width(), 1), colors.border);
}

void NewConversationSheet::open(const Person &person)
{
    // One request at a time: taps on this or another person are dropped until the running one has
    // failed.
    if (m_opening)
        return;
    m_opening = person.id;
    m_error.reset();
    m_notice->hide();
    m_results->refresh();
    unawaited(openDirect(person.id), ignoreTaskError);
}

// The id is taken by value, so the coroutine keeps it across the wait.
QCoro::Task<void> NewConversationSheet::openDirect(QString actorId)
{
    // The sheet can be deleted while the answer is awaited; members may be used again only after
    // this pointer has been checked.
    QPointer<NewConversationSheet> self(this);
    ChatController *chat = m_container.read(chatControllerProvider);
    std::optional<ApiException> failure;
    std::optional<Conversation> conversation;
    try {
        auto opening = chat->openDirect(actorId);
        conversation = co_await std::move(opening);
    } catch (const ApiException &error) {
        failure = error;
    } catch (const std::runtime_error &) {
        // Without a collaboration link the controller cannot ask: said as for no answer.
        failure = ApiException::unavailable();
    }
    // A user who has closed the sheet meanwhile is not taken to the conversation, and a late error
    // is dropped.
    if (!self || !self->isVisible())
        co_return;
    if (conversation) {
        // Fetched before dismiss(), which may end the sheet and with it the access to m_container.
        // The conversation lives in the coroutine's frame and stays usable.
        std::shared_ptr<RouteRequests> routes = m_container.read(routeRequestsProvider);
        m_handle.dismiss();
        routes->go(Routes::conversation(conversation->id));
        co_return;
    }
    // Cleared before the refresh below, so the rebuilt rows lose the spinner and accept taps
    // again.
    m_opening.reset();
    m_error = chatErrorMessage(AppLocalizations::of(this), *failure);
    m_notice->setNotice(*m_error, true);
    m_notice->show();
    m_results->refresh();
}

// Takes the routes before dismissing for the same reason as openDirect().
void NewConversationSheet::newGroup()
{
    std::shared_ptr<RouteRequests> routes = m_container.read(routeRequestsProvider);
    m_handle.dismiss();
    routes->go(Routes::newGroup());
}

// Finishes when the panel has closed; its bool result is not used, as the sheet does the
// navigation itself. The container has to outlive the panel, since the sheet holds a reference to
// it. The texts come from the context because the sheet is created without a parent.
QCoro::Task<void> showNewConversationSheet(QWidget *context, ProviderContainer &container)
{
    const AppLocalizations &l10n = AppLocalizations::of(context);
    auto panel = showPbxPanel<bool>(context, [&container, &l10n](const PbxPanelHandle &handle) {
        auto *sheet = new NewConversationSheet(container, handle, l10n);
        sheet->searchField()->setFocus(Qt::OtherFocusReason);
        return sheet;
    });
    co_await std::move(panel);
}

} // namespace halvestra
