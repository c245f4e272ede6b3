#pragma once

#include "features/chat/conversation.h"

#include <QWidget>

#include <functional>

namespace halvestra {

class AppLocalizations;
class PbxLazyList;
class ProviderContainer;

// The conversations to send a file into, most recently updated first, following the chat state
// while shown; a press on one chooses it.
class ConversationPick : public QWidget
{
    Q_OBJECT
public:
    ConversationPick(ProviderContainer &container, const AppLocalizations &l10n,
                     std::function<void(const Conversation &)> chosen, QWidget *parent = nullptr);

    PbxLazyList *list() const { return m_list; }

private:
    void showConversations(const QList<Conversation> &conversations);

    const AppLocalizations &m_l10n;
    std::function<void(const Conversation &)> m_chosen;
    QWidget *m_bodySlot;
    PbxLazyList *m_list = nullptr;
};

} // namespace halvestra
