#pragma once

#include "runtime/clock/chat_time.h"
#include "runtime/providers/controller.h"
#include "runtime/providers/provider_container.h"

#include <QCoroTask>
#include <QMap>
#include <QString>

namespace halvestra {

// When the user last saw each conversation's calls, by conversation id.
using CallsSeen = QMap<QString, ChatTime>;

// The calls-seen times of the session: they only move forward and are kept in the cache under
// "chat.calls.seen" (conversation id to ISO-8601 UTC text), read back once per session.
class CallsSeenController : public StateController<CallsSeen>
{
    Q_OBJECT
public:
    explicit CallsSeenController(ProviderContainer &container);
    ~CallsSeenController() override;

    // Records `time` for the conversation when it is later than the one known, and stores the
    // map; a failed write is ignored.
    QCoro::Task<void> seen(QString conversationId, ChatTime time);
    QCoro::Task<void> restore();

private:
    ProviderContainer &m_container;
};

// Each conversation keeps the later of both times.
CallsSeen mergeCallsSeen(const CallsSeen &restored, const CallsSeen &current);

extern const ControllerProvider<CallsSeenController> callsSeenProvider;

} // namespace halvestra
