#pragma once

#include "app/screens/contacts/contacts_pane.h"
#include "features/chat/chat_people.h"
#include "features/contacts/team_member.h"
#include "runtime/providers/future_provider.h"
#include "runtime/providers/provider_node.h"

#include <QHash>
#include <QList>

namespace halvestra {

class PbxLazyList;
class ProviderContainer;

// The team directory with live presence: a header counting the whole team, then one row per
// colleague matching the query, with a message button (when chat is usable and the colleague
// has a chat person) and a call button on every row but the user's own.
class TeamListView : public ContactsPane
{
    Q_OBJECT
public:
    TeamListView(ProviderContainer &container, QString query, QWidget *parent);

    void setQuery(const QString &query) override;
    PbxLazyList *list() const { return m_list; }

    // The members shown for a query, in the team's order.
    static QList<TeamMember> matching(const QList<TeamMember> &team, const QString &query);

private:
    void watchChatPeople(bool usable);
    void render();
    void showList(const QList<TeamMember> &team);

    ProviderContainer &m_container;
    QString m_query;
    QHash<QString, ChatPerson> m_peopleByNumber;
    ProviderSubscription m_people;
    bool m_chatUsable = false;
    PbxLazyList *m_list;
};

} // namespace halvestra
