#pragma once

#include "features/chat/chat_enums.h"
#include "runtime/clock/chat_time.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace halvestra {

struct Conversation;
struct HistoryCall;
struct TeamMember;

// Only 0-9, "*" and "#": the form in which two numbers are compared.
QString callDigits(const QString &number);
// Same digits, and not none.
bool sameNumber(const QString &a, const QString &b);

// The peer's number of a direct conversation with an active colleague who has one, while the
// user is a person; empty otherwise. At most one number.
QStringList callCounterparts(const std::optional<Conversation> &conversation,
                             std::optional<ActorKind> ownKind);
// The given number first, then every other number of the colleague whose primary number it is
// (over all their extensions), each once by its digits; at most 10.
QStringList colleagueNumbers(const QString &number, const QList<TeamMember> &colleagues);
bool isCallWith(const HistoryCall &call, const QStringList &numbers);

// The newest call with the conversation's colleague (since `start` when given) that is newer
// than its last message; none when there is no such call.
std::optional<HistoryCall> newerCallThanMessage(const Conversation &conversation,
                                                std::optional<ActorKind> ownKind,
                                                const QList<HistoryCall> &calls,
                                                std::optional<ChatTime> start,
                                                const QList<TeamMember> &colleagues);

// Where a conversation's calls start to show: at the oldest shown message while older ones are
// not loaded; else 7 days before the local midnight of the oldest message's day (or of `now`'s
// day without messages); never before the device's content start.
ChatTime callWindowStart(std::optional<ChatTime> contentFrom, bool olderMessagesExist,
                         std::optional<ChatTime> oldestShown, ChatTime now);

// Missed calls with one of the numbers after the latest of `since` (7 days before now without
// it), the seen floor and the content start.
int unreadMissedCallCount(std::optional<ChatTime> contentFrom, const QStringList &numbers,
                          ChatTime now, std::optional<ChatTime> since,
                          const QList<HistoryCall> &calls, std::optional<ChatTime> seenFloor);

// Local midnight of the day of `time` in the system time zone.
ChatTime localMidnightOf(ChatTime time);
bool sameLocalDay(ChatTime a, ChatTime b);

} // namespace halvestra
