#include "features/chat/calls/chat_unread.h"

#include "features/chat/calls/call_matching.h"
#include "features/chat/calls/calls_seen_controller.h"
#include "features/chat/calls/conversation_calls_controller.h"
#include "features/chat/calls/read_times.h"
#include "features/chat/chat_controller.h"
#include "features/chat/collaboration_controller.h"
#include "features/contacts/directory_lists.h"
#include "runtime/clock/app_clock_provider.h"

#include <QSet>

#include <algorithm>

namespace halvestra {

namespace {

// The time after which the conversation's missed calls are unseen, by its read position.
std::optional<ChatTime> sinceOf(const Conversation &conversation,
                                const QMap<QString, ChatTime> &readTimes)
{
    const auto found =
        readTimes.constFind(ReadTimes::keyOf(conversation.id, conversation.lastReadSeq));
    const std::optional<ChatTime> readTime =
        found != readTimes.cend() ? std::optional<ChatTime>(*found) : std::nullopt;
    const std::optional<ChatTime> lastMessage =
        conversation.lastMessage ? std::optional<ChatTime>(conversation.lastMessage->createdAt)
                                 : std::nullopt;
    if (conversation.lastSeq > 0 && conversation.lastReadSeq >= conversation.lastSeq)
        return laterOf(readTime, lastMessage);
    return readTime ? readTime : lastMessage;
}

} // namespace

const Provider<QList<Conversation>> missedCallConversationsProvider(
    [](Ref &ref) -> QList<Conversation> {
        const bool forPerson =
            ref.select(collaborationProvider, [](const CollaborationState &state) {
                return state.status && state.status->chatEnabled && state.status->actor &&
                       state.status->actor->kind == ActorKind::person;
            });
        if (!forPerson)
            return {};
        const QList<Conversation> direct =
            ref.select(chatControllerProvider, [](const ChatState &s) {
                QList<Conversation> kept;
                for (const Conversation &conversation : s.conversations) {
                    if (!callCounterparts(conversation, ActorKind::person).isEmpty())
                        kept.append(conversation);
                }
                return kept;
            });
        if (direct.isEmpty())
            return {};
        const bool anyMissed = ref.select(recentCallsProvider, [](const RecentCalls &recent) {
            return std::any_of(recent.calls.cbegin(), recent.calls.cend(),
                               [](const HistoryCall &call) { return call.missed(); });
        });
        return anyMissed ? direct : QList<Conversation>();
    },
    {true, "missedCallConversationsProvider"});

const Provider<QMap<QString, int>> missedCallsUnreadProvider(
    [](Ref &ref) -> QMap<QString, int> {
        const QList<Conversation> direct = ref.watch(missedCallConversationsProvider);
        if (direct.isEmpty())
            return {};
        const RecentCalls recent = ref.watch(recentCallsProvider);
        const QList<TeamMember> team = ref.watch(teamProvider).value.value_or(QList<TeamMember>());
        const CallsSeen seen = ref.watch(callsSeenProvider);
        const QMap<QString, ChatTime> readTimes = ref.watch(readTimesProvider);
        const ChatTime now = ChatTime::fromDateTime(ref.read(appClockProvider)->now());
        QMap<QString, int> counts;
        for (const Conversation &conversation : direct) {
            const QStringList counterparts = callCounterparts(conversation, ActorKind::person);
            const QStringList numbers = colleagueNumbers(counterparts.first(), team);
            const std::optional<ChatTime> seenAt =
                seen.contains(conversation.id)
                    ? std::optional<ChatTime>(seen.value(conversation.id))
                    : std::nullopt;
            const int count = unreadMissedCallCount(recent.contentFrom, numbers, now,
                                                    sinceOf(conversation, readTimes), recent.calls,
                                                    laterOf(conversation.readAt, seenAt));
            if (count > 0)
                counts.insert(conversation.id, count);
        }
        return counts;
    },
    {true, "missedCallsUnreadProvider"});

const Provider<ChatUnread> chatUnreadProvider(
    [](Ref &ref) {
        ChatUnread unread;
        unread.messages =
            ref.select(chatControllerProvider, [](const ChatState &s) { return s.unread(); });
        const QMap<QString, int> missed = ref.watch(missedCallsUnreadProvider);
        if (missed.isEmpty())
            return unread;
        const QSet<QString> quieter = ref.select(chatControllerProvider, [](const ChatState &s) {
            QSet<QString> ids;
            for (const Conversation &conversation : s.conversations) {
                if (conversation.notifyLevel != NotifyLevel::all)
                    ids.insert(conversation.id);
            }
            return ids;
        });
        for (auto it = missed.constBegin(); it != missed.constEnd(); ++it) {
            if (!quieter.contains(it.key()))
                unread.calls += it.value();
        }
        return unread;
    },
    {true, "chatUnreadProvider"});

} // namespace halvestra
