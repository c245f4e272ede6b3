/*
 * Keeps the team pane in step with three inputs: the team, the search text and whether chat is
 * usable. A change in one of them ends in render(), which reads the team afresh and shows a
 * failure, the rows or a placeholder. The chat people sit in an index by subscriber number, which
 * must be filled before render() so that rows built from then on find their person. Rows are built
 * on demand from a copy of the matching members.
 */
#include "app/screens/contacts/team_list_view.h"
#include "design/pbx_row_divider.h"

#include "app/screens/contacts/contact_call_button.h"
#include "app/screens/contacts/contact_list_parts.h"
#include "app/screens/contacts/contact_write_button.h"
#include "app/screens/contacts/team_member_summary.h"
#include "design/pbx_lazy_list.h"
#include "features/chat/chat_people.h"
#include "features/chat/collaboration_summary.h"
#include "features/contacts/directory_lists.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace halvestra {

namespace {

// Serves both as a direct test and as the selector of the chat subscription, so the first value
// and later ones follow the same rule. A pending notice rules chat out even when it is enabled.
bool chatUsable(const CollaborationSummary &summary)
{
    return summary.statusKnown && summary.chatEnabled && summary.ownActor && !summary.noticePending;
}

// One colleague's row: the tile, then the message and call buttons unless it is the user.
QWidget *teamRow(ProviderContainer &container, const TeamMember &member,
                 const std::optional<ChatPerson> &person, bool dividerAbove, QWidget *screen,
                 QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The divider is part of the row below it, so showList() must add its height to that row.
    if (dividerAbove)
        column->addWidget(new PbxRowDivider(kContactDividerIndent));
    auto *line = new QHBoxLayout;
    line->setContentsMargins(kContactRowPadding);
    line->setSpacing(4);
    column->addLayout(line, 1);
    line->addWidget(new TeamMemberSummary(member, false, row), 1);
    if (!member.self) {
        // Writing needs the chat person's id; a colleague without one keeps the call button alone.
        if (person)
            line->addWidget(
                new ContactWriteButton(container, person->id, member.displayName, screen, row));
        line->addWidget(new ContactCallButton(
            container, member.displayName,
            ContactCallButton::placeCall(container, member.primaryNumber, member.displayName),
            row));
    }
    return row;
}

} // namespace

TeamListView::TeamListView(ProviderContainer &container, QString query, QWidget *parent)
    : ContactsPane(parent)
    , m_container(container)
    , m_query(std::move(query))
    , m_list(new PbxLazyList(this))
{
    setList(m_list);
    container.watch(this, teamProvider,
                    [this](const AsyncValue<QList<TeamMember>> &) { render(); });
    // The present state is applied by hand before the first render(), which then already has the
    // people index to build rows from.
    watchChatPeople(chatUsable(container.read(collaborationSummaryProvider)->state()));
    container.select(this, collaborationSummaryProvider, &chatUsable, [this](bool usable) {
        watchChatPeople(usable);
        render();
    });
    render();
}

QList<TeamMember> TeamListView::matching(const QList<TeamMember> &team, const QString &query)
{
    if (query.isEmpty())
        return team;
    QList<TeamMember> shown;
    for (const TeamMember &member : team) {
        if (member.matches(query))
            shown.append(member);
    }
    return shown;
}

void TeamListView::setQuery(const QString &query)
{
    // An unchanged query leaves the list and its built rows alone.
    if (query == m_query)
        return;
    m_query = query;
    render();
}

// Opens or closes the subscription to the chat people. m_chatUsable starts as false, so a first
// call with false returns at once and one with true subscribes.
void TeamListView::watchChatPeople(bool usable)
{
    if (usable == m_chatUsable)
        return;
    m_chatUsable = usable;
    // The old subscription and index go together, so that rows built after chat is lost get no
    // message button.
    m_people.close();
    m_peopleByNumber.clear();
    if (!usable)
        return;
    // The chat people load only while chat is usable.
    const auto index = [this](const QList<ChatPerson> &people) {
        // Built anew on every change, so people who have left the list disappear. People without a
        // number are skipped, and of two with the same number the first one wins.
        m_peopleByNumber.clear();
        for (const ChatPerson &person : people) {
            if (person.subscriberNumber && !m_peopleByNumber.contains(*person.subscriberNumber))
                m_peopleByNumber.insert(*person.subscriberNumber, person);
        }
    };
    index(m_container.read(chatPeopleIndexProvider)->state());
    m_people = m_container.watch(this, chatPeopleIndexProvider, [this, index](const auto &people) {
        index(people);
        render();
    });
}

void TeamListView::render()
{
    const AsyncValue<QList<TeamMember>> team = m_container.read(teamProvider);
    // The error is tested before the value: when both are set, the failure is shown.
    if (team.hasError()) {
        // The retry holds a guarded pointer because it may be pressed after the container is gone;
        // it then does nothing.
        setBody(contactListFailure(
            team.error,
            [at = QPointer<ProviderContainer>(&m_container)] {
                if (at)
                    refreshFuture(*at, teamListProvider);
            },
            this));
    } else if (team.hasValue()) {
        showList(*team.value);
    } else {
        showPlaceholder();
    }
}

void TeamListView::showList(const QList<TeamMember> &team)
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const QList<TeamMember> shown = matching(team, m_query);
    setBody(m_list);
    // An empty team and a query without a match get different texts. The items are cleared too, or
    // rows of an earlier result would stay below the banner.
    if (shown.isEmpty()) {
        m_list->setLeading(contactListBanner(
            team.isEmpty() ? l10n.contactsTeamEmpty() : l10n.contactsNoResults(), m_list));
        m_list->setItems({}, {});
        return;
    }
    m_list->setLeading(nullptr);
    const QString header = l10n.teamPeopleCount(double(team.size()));
    std::vector<int> heights{contactGroupHeaderHeight()};
    // Index 0 is the header, and every member row but the first is 1 higher for its divider: three
    // members give header, h, h + 1, h + 1, where h is kContactRowHeight.
    for (qsizetype i = 0; i < shown.size(); ++i)
        heights.push_back(kContactRowHeight + (i > 0 ? 1 : 0));
    // The members and header are captured by value since rows may be built after this method
    // returns. The people index is read through this at build time.
    m_list->setItems(
        std::move(heights), [this, shown, header](int index, QWidget *parent) -> QWidget * {
            if (index == 0)
                return contactGroupHeader(header, parent);
            // List index 1 is member 0, hence the - 1 here and the divider from index 2 on,
            // matching the heights above.
            const TeamMember &member = shown.at(index - 1);
            const auto person = m_peopleByNumber.constFind(member.primaryNumber);
            return teamRow(m_container, member,
                           person == m_peopleByNumber.cend() ? std::nullopt
                                                             : std::optional<ChatPerson>(*person),
                           index > 1, this, parent);
        });
}

} // namespace halvestra
