#pragma once

#include "features/chat/chat_api.h"
#include "features/chat/chat_bus.h"
#include "features/chat/chat_pages.h"
#include "features/chat/message.h"
#include "runtime/providers/controller.h"

#include <QCoroTask>
#include <QList>
#include <QMetaObject>

#include <functional>
#include <optional>

namespace halvestra {

class ProviderContainer;

// A message list of one conversation that pages backwards: the conversation's own messages or a
// thread's replies. The state holds `loadingOlder`, `hasMore` and the list named by `list`; the
// two differ only in the request and in what a page or a refusal does besides.
template<typename State>
class OlderMessagesController : public StateController<State>
{
public:
    // Pages backwards once. Does nothing while a page loads, with nothing older, with an empty
    // list, or without a collaboration client (not even loadingOlder changes then).
    QCoro::Task<void> loadOlder();

protected:
    OlderMessagesController(ProviderContainer &container, QList<Message> State::*list);

    // The page before `beforeSeq`.
    virtual QCoro::Task<MessagePage> olderPage(ChatApi api, qint64 beforeSeq) = 0;
    // Runs on an answer before its items are merged in.
    virtual QCoro::Task<void> olderPageArrived(MessagePage page, qint64 beforeSeq);
    // What a refusal of the PBX merges in instead; by default nothing.
    virtual QCoro::Task<std::optional<MessagePage>> olderPageRefused(qint64 beforeSeq);

    // Follows the conversation on the chat bus while the controller lives: its end marks the state
    // gone, each changed message goes to `onMessage`; `firstLoad` runs once the page has its
    // initial state, and `stopFollowing` ends the changes.
    void followConversation(QString conversationId, std::function<void(const Message &)> onMessage,
                            std::function<QCoro::Task<void>()> firstLoad);
    void stopFollowing();

    ProviderContainer &m_container;

private:
    QList<Message> State::*m_list;
    QMetaObject::Connection m_busConnection;
};

} // namespace halvestra
