#pragma once

#include "features/chat/actor_ref.h"
#include "features/chat/chat_enums.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace halvestra {

class AppLocalizations;
struct Conversation;
class ProviderContainer;

// The label of a notification level.
QString notifyLevelLabel(const AppLocalizations &l10n, NotifyLevel level);

// One conversation's particulars and the changes to it: call the peer, the user's notification
// level, the group's files, its name and members, and leaving it. Changes go through the chat
// controller and come back through the chat state; a conversation that leaves the state turns
// the screen into the gone view.
class ConversationDetailsScreen : public QWidget
{
    Q_OBJECT
public:
    ConversationDetailsScreen(ProviderContainer &container, QString conversationId,
                              QWidget *parent = nullptr);

    const QString &conversationId() const { return m_id; }
    const std::optional<QString> &error() const { return m_error; }
    bool savingLevel() const { return m_savingLevel; }
    bool gone() const { return m_gone; }

    // The actions, as the rows and buttons run them.
    QCoro::Task<void> pickNotifyLevel();
    QCoro::Task<void> rename();
    QCoro::Task<void> leave();
    QCoro::Task<void> remove(ConversationMember member);
    QCoro::Task<void> addPeople(QList<ConversationMember> members);
    // Runs one change of members or level: its failure shows as the error text; a success
    // fetches the members again.
    QCoro::Task<void> run(std::function<QCoro::Task<void>()> change);
    // The change of level alone, as the level sheet's choice runs it.
    QCoro::Task<void> setLevel(NotifyLevel level);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    void buildGone();
    std::optional<Conversation> conversation() const;
    std::optional<QString> ownActorId() const;

    ProviderContainer &m_container;
    QString m_id;
    std::optional<QString> m_error;
    bool m_savingLevel = false;
    bool m_gone = false;
    QVBoxLayout *m_page;
};

} // namespace halvestra
