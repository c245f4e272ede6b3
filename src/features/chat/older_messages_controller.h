#pragma once

#include "features/chat/chat_api.h"
#include "features/chat/chat_pages.h"
#include "features/chat/message.h"
#include "runtime/providers/controller.h"

#include <QCoroTask>
#include <QList>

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

    ProviderContainer &m_container;

private:
    QList<Message> State::*m_list;
};

} // namespace halvestra
