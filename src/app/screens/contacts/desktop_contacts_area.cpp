/*
 * Shows the searchable team and client lists beside the details of the chosen contact. The search
 * field and the switch are built once; the list and the detail pane are thrown away and rebuilt by
 * render() from the providers and from m_tab, m_query and m_selected. Provider changes, tab
 * changes and selections go through renderSoon(), which joins several requests into one later
 * pass, while typing renders at once. A periodic timer separately asks for the team again while it
 * has failed or lacks live presence.
 */
#include "app/screens/contacts/desktop_contacts_area.h"

#include "app/desktop_shell/desktop_pane_title.h"
#include "app/desktop_shell/desktop_side_column.h"
#include "app/screens/contacts/desktop_contact_detail.h"
#include "app/screens/contacts/desktop_contact_row.h"
#include "app/screens/contacts/presence_style.h"
#include "app/screens/contacts/team_member_summary.h"
#include "design/desktop_search_field.h"
#include "design/failure_view.h"
#include "design/pbx_avatar.h"
#include "design/pbx_empty_state.h"
#include "design/pbx_icon.h"
#include "design/pbx_info_banner.h"
#include "design/pbx_lazy_list.h"
#include "design/pbx_scroll_column.h"
#include "design/pbx_segmented.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "design/skeleton_rows.h"
#include "features/chat/chat_people.h"
#include "features/chat/collaboration_summary.h"
#include "features/contacts/client_contact.h"
#include "features/contacts/colleague_presence_controller.h"
#include "features/contacts/directory_lists.h"
#include "features/contacts/team_member.h"
#include "features/history/desktop_history_controller.h"
#include "features/phone/phone_controller.h"
#include "features/phone/phone_number_format.h"
#include "l10n/app_localizations.h"
#include "platform/api/api_exception.h"
#include "runtime/clock/app_clock_provider.h"
#include "runtime/text/search_folding.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace halvestra {

namespace {

constexpr int kEmptyWidth = 420;
constexpr int kRowHeight = 56;

// Rethrowing is how the stored exception's type is found out, so error must not be null. An
// ApiException with status 0 gives the offline text; status 500, or another exception type, falls
// through to the general text, and nothing escapes.
QString failureText(const AppLocalizations &l10n, const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &failure) {
        if (failure.statusCode() == 0)
            return l10n.contactsListOffline();
    } catch (...) {
    }
    return l10n.contactsListUnreadable();
}

// A query of nothing lists everyone: the entry's own name is searched for then.
bool listed(const QString &query, const QString &text, const QString &name, const QString &number)
{
    // Both callers pass a text that contains the name, which is what lets an empty query match
    // each entry.
    return searchMatches(query.isEmpty() ? name : query, text, number);
}

} // namespace

DesktopContactsArea::DesktopContactsArea(ProviderContainer &container, QWidget *trailing,
                                         QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_trailing(trailing)
{
    setObjectName(QStringLiteral("desktop-contacts"));
    const AppLocalizations &l10n = AppLocalizations::of(parent);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto *column = new DesktopSideColumn(this);
    column->setFixedWidth(columnWidth);
    auto *list = new QVBoxLayout(column);
    list->setContentsMargins(0, 0, 1, 0);
    list->setSpacing(0);
    list->addWidget(new DesktopPaneTitle(l10n.shellTabContacts(), {}, column));
    auto *controls = new QVBoxLayout;
    controls->setContentsMargins(16, 0, 16, 8);
    controls->setSpacing(10);
    controls->addWidget(new DesktopSearchField(
        l10n.desktopContactsSearchHint(), [this](const QString &text) { setQuery(text); }, column));
    // Index 0 is the team and 1 the clients, here and in setTab(); the order of the labels has to
    // follow.
    m_switch = new PbxSegmented(
        {{l10n.contactsTeam()}, {l10n.contactsClients()}}, 0,
        [this](int index) { setTab(index == 1 ? Tab::clients : Tab::team); }, column);
    controls->addWidget(m_switch);
    list->addLayout(controls);
    m_listSlot = new QVBoxLayout;
    m_listSlot->setContentsMargins(0, 0, 0, 0);
    list->addLayout(m_listSlot, 1);
    if (trailing) {
        trailing->setParent(column);
        list->addWidget(trailing);
    }
    row->addWidget(column);
    m_detailSlot = new QVBoxLayout;
    m_detailSlot->setContentsMargins(0, 0, 0, 0);
    row->addLayout(m_detailSlot, 1);

    // The new value is ignored, because render() reads the providers itself.
    const auto again = [this](const auto &) { renderSoon(); };
    container.watch(this, teamProvider, again);
    container.watch(this, clientContactsProvider, again);
    container.watch(this, desktopHistoryProvider, again);
    container.watch(this, chatPeopleIndexProvider, again);
    // The pane uses nothing of the phone state but canDial(), so just that is selected.
    container.select(
        this, phoneControllerProvider, [](const PhoneState &s) { return s.canDial(); }, again);
    container.select(
        this, collaborationSummaryProvider,
        [](const CollaborationSummary &s) { return s.chatUsable(); }, again);
    const QPointer<DesktopContactsArea> self = this;
    // The clock is given this callback, so it checks that the pane still exists before using it.
    m_presenceRetry = container.read(appClockProvider)->periodic(presenceRetry, [self] {
        if (self)
            self->retry();
    });
    render();
}

DesktopContactsArea::~DesktopContactsArea() = default;

// Skips the refresh just when the team has not failed and presence has a version. A loaded team
// without a version, for example, is fetched again on each tick. The client list is left alone
// here; its failure view offers the refetch.
void DesktopContactsArea::retry()
{
    // Without live presence the team is only as fresh as its last load.
    const bool listFailed = m_container.read(teamListProvider)->state().hasError();
    const bool live = m_container.read(colleaguePresenceProvider)->state().version.has_value();
    if (!listFailed && live)
        return;
    m_container.read(teamListProvider)->refresh();
}

// m_selected is kept, and the detail searches both lists, so the open contact stays while the
// other list is browsed.
void DesktopContactsArea::setTab(Tab tab)
{
    if (tab == m_tab)
        return;
    m_tab = tab;
    m_switch->setSelected(tab == Tab::clients ? 1 : 0);
    renderSoon();
}

// Can render at once because the search field is outside the parts being replaced, so typing goes
// on undisturbed.
void DesktopContactsArea::setQuery(const QString &query)
{
    m_query = query;
    render();
}

// Takes a subscriberId or a client id without checking it; an id found in neither list leads to
// the empty state.
void DesktopContactsArea::select(const QString &id)
{
    m_selected = id;
    renderSoon();
}

void DesktopContactsArea::renderSoon()
{
    // Not at once: a tap that asks for it comes from a row the rebuild replaces.
    if (m_renderQueued)
        return;
    m_renderQueued = true;
    const QPointer<DesktopContactsArea> self = this;
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        // Cleared before rendering, so a request made during render() queues another pass instead
        // of being lost.
        self->m_renderQueued = false;
        self->render();
    });
}

void DesktopContactsArea::render()
{
    for (QWidget *old : {m_list, m_detailPane}) {
        if (old) {
            // deleteLater() keeps the old widget alive until control is back in the event loop, as
            // one of its handlers may still be running; hiding it stops it from taking room in the
            // layout next to its replacement.
            old->hide();
            old->deleteLater();
        }
    }
    // Reset first, since just some outcomes set them again: the caption needs a loaded team,
    // m_detail a contact that is found.
    m_caption.clear();
    m_detail = nullptr;
    m_list = renderList();
    m_listSlot->addWidget(m_list);
    m_detailPane = renderDetail();
    m_detailSlot->addWidget(m_detailPane);
}

// Has three outcomes: placeholder rows while nothing has arrived, a failure view with a retry, or
// the lazy list. The value is asked for before the error, so a list already loaded stays visible
// if an error stands beside it.
QWidget *DesktopContactsArea::renderList()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    // Under the view at once: the failure view finds its texts there.
    auto *content = new QWidget(this);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(0);
    const bool team = m_tab == Tab::team;
    const auto teamValue = m_container.read(teamProvider);
    const auto &clientValue = m_container.read(clientContactsProvider)->state();
    const bool hasValue = team ? teamValue.hasValue() : clientValue.hasValue();
    const std::exception_ptr error = team ? teamValue.error : clientValue.error;
    const QPointer<DesktopContactsArea> self = this;

    m_listView = nullptr;
    if (!hasValue) {
        QScrollArea *area = pbxScrollColumn(content, this);
        if (!error) {
            column->addWidget(new SkeletonRows(6, false, !team, false, content));
        } else {
            // team is captured by value, so the retry goes to the list whose failure is shown.
            column->addWidget(new FailureView(
                failureText(l10n, error),
                [self, team] {
                    if (!self)
                        return;
                    if (team)
                        self->m_container.read(teamListProvider)->refresh();
                    else
                        self->m_container.read(clientContactsProvider)->refresh();
                },
                content));
        }
        column->addStretch(1);
        return area;
    }

    // The rows are built only near the visible part: the lists may hold thousands.
    auto *lazy = new PbxLazyList(this);
    lazy->viewport()->setAutoFillBackground(false);
    column->setContentsMargins(0, 0, 0, 0);
    lazy->setLeading(content);
    const PbxColors colors = pbxColorsOf(this);
    // A pointer, because the [=] builders below would otherwise copy the localizations object
    // itself.
    const AppLocalizations *words = &l10n;
    int sourceSize = 0;
    int listedCount = 0;
    if (team) {
        const QList<TeamMember> &members = *teamValue.value;
        sourceSize = int(members.size());
        // Counts the whole team, not the matches: with 40 people and 3 found it still says 40.
        m_caption = l10n.desktopContactsPeople(sourceSize);
        // The text paints to its own edges: the inset comes from a padded box around it.
        auto *captionBox = new QWidget(content);
        auto *captionPadding = new QVBoxLayout(captionBox);
        captionPadding->setContentsMargins(20, 6, 20, 6);
        auto *caption = new PbxText(m_caption, captionBox);
        caption->setStyleFn(
            [](const PbxTheme &t) { return t.text.labelMedium.withColor(t.colors.textMuted); });
        captionPadding->addWidget(caption);
        column->addWidget(captionBox);
        const QList<TeamMember> shown = listedMembers(members, m_query);
        listedCount = int(shown.size());
        // Heights and rows share the index: three matches give {56, 56, 56} and i from 0 to 2. The
        // builder can run after this method has returned, so it holds its own copy of shown and
        // does not look at the provider, which may have moved on.
        lazy->setItems(std::vector<int>(shown.size(), kRowHeight), [=, this](int i, QWidget *p) {
            const TeamMember &member = shown.at(i);
            const TeamPresence presence = TeamMemberSummary::effectivePresence(member);
            const PresenceStyle style = presenceStyle(*words, colors, presence);
            auto *avatar = new PbxAvatar(36);
            avatar->setName(member.displayName);
            avatar->setPresence(style.shape);
            avatar->setTone(member.self ? PbxAvatarTone::primary : PbxAvatarTone::muted);
            DesktopContactRow::Content row{member.displayName,
                                           member.self ? words->teamYou() : QString(), std::nullopt,
                                           TeamMemberSummary::detailText(member)};
            // Available and unknown get no word; the avatar still receives their shape.
            if (presence != TeamPresence::available && presence != TeamPresence::unknown)
                row.presence = DesktopContactRow::Presence{style.label, style.color};
            return new DesktopContactRow(
                avatar, row, m_selected == member.subscriberId,
                [self, id = member.subscriberId] {
                    if (self)
                        self->select(id);
                },
                p);
        });
    } else {
        const QList<ClientContact> &clients = *clientValue.value;
        sourceSize = int(clients.size());
        column->addSpacing(10);
        const QList<ClientContact> shown = listedClients(clients, m_query);
        listedCount = int(shown.size());
        lazy->setItems(std::vector<int>(shown.size(), kRowHeight), [=, this](int i, QWidget *p) {
            const ClientContact &client = shown.at(i);
            auto *avatar = new PbxAvatar(36);
            avatar->setName(client.displayName);
            avatar->setSquare(true);
            QString second = formatPhoneNumber(client.phoneNumber);
            if (client.organization && !client.organization->isEmpty())
                second += QStringLiteral(", ") + *client.organization;
            return new DesktopContactRow(
                avatar, {client.displayName, QString(), std::nullopt, second},
                m_selected == client.id,
                [self, id = client.id] {
                    if (self)
                        self->select(id);
                },
                p);
        });
    }
    // sourceSize separates the two reasons for an empty list: 40 clients and no match say nothing
    // was found, 0 clients say there are none, even with a query typed.
    if (listedCount == 0) {
        const bool emptySource = sourceSize == 0;
        const QString text = !emptySource ? l10n.contactsNoResults()
                             : team       ? l10n.contactsTeamEmpty()
                                          : l10n.contactsClientsEmpty();
        const char32_t icon = !emptySource ? lucide::search : team ? lucide::users : lucide::ticket;
        auto *banner = new QWidget(content);
        auto *margins = new QVBoxLayout(banner);
        margins->setContentsMargins(16, 8, 16, 0);
        margins->addWidget(new PbxInfoBanner(text, QString(), icon));
        column->addWidget(banner);
    }
    m_listView = lazy;
    return lazy;
}

// Keeps the order of the source; matches on name and number, not on department.
QList<TeamMember> DesktopContactsArea::listedMembers(const QList<TeamMember> &members,
                                                     const QString &query)
{
    QList<TeamMember> shown;
    for (const TeamMember &member : members) {
        if (listed(query, member.displayName, member.displayName, member.primaryNumber))
            shown.append(member);
    }
    return shown;
}

QList<ClientContact> DesktopContactsArea::listedClients(const QList<ClientContact> &clients,
                                                        const QString &query)
{
    QList<ClientContact> shown;
    for (const ClientContact &client : clients) {
        // Joined so that one query can match the name or the organization; a missing organization
        // adds just the space.
        const QString text = client.displayName + u' ' + client.organization.value_or(QString());
        if (listed(query, text, client.displayName, client.phoneNumber))
            shown.append(client);
    }
    return shown;
}

// Returns the rows that exist now, which with a lazy list may be fewer than the matches. The order
// of child widgets need not be the order on screen, so they are sorted by position to read from
// top to bottom.
QList<DesktopContactRow *> DesktopContactsArea::rows() const
{
    if (!m_listView)
        return {};
    QList<DesktopContactRow *> built = m_listView->findChildren<DesktopContactRow *>();
    std::sort(built.begin(), built.end(),
              [](const QWidget *a, const QWidget *b) { return a->y() < b->y(); });
    return built;
}

// Looks for the selected id among the members first, then the clients, whichever tab is open;
// lists without a value count as empty.
QWidget *DesktopContactsArea::renderDetail()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const QList<TeamMember> members =
        m_container.read(teamProvider).value.value_or(QList<TeamMember>{});
    const QList<ClientContact> clients =
        m_container.read(clientContactsProvider)->state().value.value_or(QList<ClientContact>{});
    // Read once per render; a change in calls or dialling brings a new render and so a new pane.
    DesktopContactDetail::Inputs inputs;
    inputs.canDial = m_container.read(phoneControllerProvider)->state().canDial();
    inputs.calls =
        m_container.read(desktopHistoryProvider)->state().calls.value_or(QList<HistoryCall>{});
    inputs.now = m_container.read(appClockProvider)->now();
    inputs.view = this;
    // The frame is in the view before the detail is built: the detail reads the language above.
    const auto framed = [this](const auto &make) -> QWidget * {
        auto *content = new QWidget;
        QScrollArea *area = pbxScrollColumn(content, this);
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        m_detail = make(content);
        column->addWidget(m_detail);
        return area;
    };
    if (m_selected) {
        for (const TeamMember &member : members) {
            if (member.subscriberId != *m_selected)
                continue;
            std::optional<ChatPerson> person;
            // Without usable chat, or without an entry whose number equals the member's, person
            // stays empty and the pane has no Message button. The first match wins.
            if (m_container.read(collaborationSummaryProvider)->state().chatUsable()) {
                for (const ChatPerson &candidate :
                     m_container.read(chatPeopleIndexProvider)->state()) {
                    if (candidate.subscriberNumber == member.primaryNumber) {
                        person = candidate;
                        break;
                    }
                }
            }
            // Capturing by reference works because framed() calls this before it returns.
            return framed([&](QWidget *content) {
                return DesktopContactDetail::member(m_container, member, person, inputs, content);
            });
        }
        for (const ClientContact &client : clients) {
            if (client.id != *m_selected)
                continue;
            return framed([&](QWidget *content) {
                return DesktopContactDetail::client(m_container, client, inputs, content);
            });
        }
    }
    // Reached with nothing chosen and also when the chosen id is in neither list, for instance
    // while they load. m_selected is kept, so the contact appears once a later render finds it.
    auto *empty = new QWidget(this);
    auto *centre = new QHBoxLayout(empty);
    auto *state = new PbxEmptyState(lucide::users, l10n.desktopContactsChoose(),
                                    l10n.desktopContactsChooseBody());
    state->setMaximumWidth(kEmptyWidth);
    centre->addWidget(state, 0, Qt::AlignCenter);
    return empty;
}

} // namespace halvestra
