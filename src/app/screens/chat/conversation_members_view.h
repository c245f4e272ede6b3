#pragma once

#include "features/chat/actor_ref.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace halvestra {

class AppLocalizations;
class PeopleResults;
class PbxText;
class ProviderContainer;

// A group's members as the PBX lists them, with their roles; the owner may add people and
// remove anyone but themselves. The actions belong to the caller.
class ConversationMembersView : public QWidget
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void(const QList<ConversationMember> &)> add;
        std::function<void(const ConversationMember &)> remove;
    };

    ConversationMembersView(ProviderContainer &container, QString conversationId, bool owner,
                            std::optional<QString> ownActorId, Actions actions,
                            QWidget *parent = nullptr);

private:
    void rebuild();

    ProviderContainer &m_container;
    QString m_conversationId;
    bool m_owner;
    std::optional<QString> m_ownActorId;
    Actions m_actions;
    PbxText *m_count;
    QVBoxLayout *m_body;
};

// The picker of one person to add: the people search without the members given.
class AddMemberSheet : public QWidget
{
    Q_OBJECT
public:
    AddMemberSheet(ProviderContainer &container, const AppLocalizations &language,
                   QSet<QString> leftOut, std::function<void(const Person &)> onPicked,
                   QWidget *parent = nullptr);
    PeopleResults *results() const { return m_results; }

private:
    PeopleResults *m_results = nullptr;
};

} // namespace halvestra
