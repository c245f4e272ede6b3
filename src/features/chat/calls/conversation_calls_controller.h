#pragma once

#include "features/chat/calls/cached_calls_controller.h"
#include "features/history/history_call.h"
#include "runtime/clock/app_clock.h"
#include "runtime/clock/chat_time.h"
#include "runtime/providers/controller.h"
#include "runtime/providers/provider_container.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace halvestra {

// The calls of one direct conversation with a colleague.
struct ConversationCalls
{
    // The colleague's numbers; empty when the conversation shows no calls.
    QStringList counterparts;
    // Newest first, one per id.
    QList<HistoryCall> calls;
    // Every call with these numbers since the content start is loaded.
    bool complete = false;
    std::optional<ChatTime> contentFrom;

    // The calls started at or after `time`, newest first.
    QList<HistoryCall> from(ChatTime time) const;
    bool operator==(const ConversationCalls &) const = default;
};

// Fetches a conversation's calls from the call history (over the signed-in client, a page of 25
// at a time, at most 8 pages) and caches them under "chat.calls.<id>". While it has
// counterparts it refreshes every 30 s in the foreground, on return to the foreground and 2 s
// and 8 s after a call ends. A change of the inputs builds a new controller.
class ConversationCallsController : public CachedCallsController<ConversationCalls>
{
    Q_OBJECT
public:
    static constexpr int maxPages = 8;

    ConversationCallsController(ProviderContainer &container, QString conversationId,
                                ConversationCalls initial);
    ~ConversationCallsController() override;

    // Started only with counterparts.
    QCoro::Task<void> refresh() override;
    // The call window reaches `time` but the oldest loaded call is newer: one more page.
    QCoro::Task<void> reachBack(ChatTime time);

    int pageBudget() const { return m_pages; }
    bool refreshing() const { return m_busy; }
    QString cacheKey() const;

private:
    QCoro::Task<void> restore() override;
    ConversationCalls with(const QList<HistoryCall> &calls, bool complete) const;

    QString m_conversationId;
    int m_pages = 1;
    bool m_busy = false;
};

// The calls of the user's own history (the first page), which the missed-call counts read.
struct RecentCalls
{
    // In the PBX's order.
    QList<HistoryCall> calls;
    std::optional<ChatTime> contentFrom;
    bool operator==(const RecentCalls &) const = default;
};

// Keeps the first history page (cached under "chat.calls.recent") for a user whose chat actor is
// a person, on the same triggers as a conversation's calls.
class RecentCallsController : public CachedCallsController<RecentCalls>
{
    Q_OBJECT
public:
    RecentCallsController(ProviderContainer &container, RecentCalls initial);
    ~RecentCallsController() override;

    QCoro::Task<void> refresh() override;

private:
    QCoro::Task<void> restore() override;

    bool m_busy = false;
};

extern const ControllerFamily<ConversationCallsController, QString> conversationCallsProvider;
extern const ControllerProvider<RecentCallsController> recentCallsProvider;

} // namespace halvestra
