#include "features/chat/calls/call_matching.h"

#include "features/chat/conversation.h"
#include "features/contacts/team_member.h"
#include "features/history/history_call.h"

#include <QDateTime>
#include <QSet>
#include <QTimeZone>

namespace halvestra {

namespace {

constexpr qint64 weekMicros = qint64(604800) * 1000 * 1000;
constexpr qsizetype maxColleagueNumbers = 10;

QDateTime localOf(ChatTime time)
{
    return time.toDateTime().toLocalTime();
}

} // namespace

QString callDigits(const QString &number)
{
    QString digits;
    digits.reserve(number.size());
    for (const QChar c : number) {
        if ((c >= u'0' && c <= u'9') || c == u'*' || c == u'#')
            digits.append(c);
    }
    return digits;
}

bool sameNumber(const QString &a, const QString &b)
{
    const QString digits = callDigits(a);
    return !digits.isEmpty() && digits == callDigits(b);
}

QStringList callCounterparts(const std::optional<Conversation> &conversation,
                             std::optional<ActorKind> ownKind)
{
    if (!conversation || conversation->kind == ConversationKind::group ||
        ownKind != ActorKind::person)
        return {};
    const auto &peer = conversation->peer;
    if (!peer || peer->kind != ActorKind::person || peer->state == ActorState::departed)
        return {};
    const QString label = peer->numberLabel.value_or(QString()).trimmed();
    if (callDigits(label).isEmpty())
        return {};
    return {label};
}

QStringList colleagueNumbers(const QString &number, const QList<TeamMember> &colleagues)
{
    QStringList numbers{number};
    QSet<QString> seen{callDigits(number)};
    const auto owner = std::find_if(colleagues.cbegin(), colleagues.cend(), [&](const auto &m) {
        return !m.self && m.personId && callDigits(m.primaryNumber) == callDigits(number);
    });
    if (owner == colleagues.cend())
        return numbers;
    for (const TeamMember &member : colleagues) {
        if (member.self || member.personId != owner->personId)
            continue;
        QStringList candidates{member.primaryNumber};
        candidates.append(member.numbers);
        for (const QString &candidate : std::as_const(candidates)) {
            if (numbers.size() >= maxColleagueNumbers)
                return numbers;
            const QString digits = callDigits(candidate);
            if (digits.isEmpty() || seen.contains(digits))
                continue;
            numbers.append(candidate);
            seen.insert(digits);
        }
    }
    return numbers;
}

bool isCallWith(const HistoryCall &call, const QStringList &numbers)
{
    return std::any_of(numbers.cbegin(), numbers.cend(),
                       [&](const QString &n) { return sameNumber(call.counterparty, n); });
}

std::optional<HistoryCall> newerCallThanMessage(const Conversation &conversation,
                                                std::optional<ActorKind> ownKind,
                                                const QList<HistoryCall> &calls,
                                                std::optional<ChatTime> start,
                                                const QList<TeamMember> &colleagues)
{
    const QStringList counterparts = callCounterparts(conversation, ownKind);
    if (counterparts.isEmpty())
        return std::nullopt;
    const QStringList numbers = colleagueNumbers(counterparts.first(), colleagues);
    const HistoryCall *best = nullptr;
    for (const HistoryCall &call : calls) {
        if (!isCallWith(call, numbers) || (start && call.startedAt < *start))
            continue;
        if (!best || call.startedAt > best->startedAt)
            best = &call;
    }
    if (!best)
        return std::nullopt;
    if (conversation.lastMessage && best->startedAt <= conversation.lastMessage->createdAt)
        return std::nullopt;
    return *best;
}

ChatTime localMidnightOf(ChatTime time)
{
    const QDateTime midnight(localOf(time).date(), QTime(0, 0), Qt::LocalTime);
    return ChatTime::fromDateTime(midnight);
}

bool sameLocalDay(ChatTime a, ChatTime b)
{
    return localOf(a).date() == localOf(b).date();
}

ChatTime callWindowStart(std::optional<ChatTime> contentFrom, bool olderMessagesExist,
                         std::optional<ChatTime> oldestShown, ChatTime now)
{
    ChatTime start;
    if (olderMessagesExist && oldestShown) {
        start = *oldestShown;
    } else {
        const ChatTime midnight = localMidnightOf(oldestShown.value_or(now));
        start = ChatTime::fromMicros(midnight.micros() - weekMicros);
    }
    if (contentFrom && *contentFrom > start)
        start = *contentFrom;
    return start;
}

int unreadMissedCallCount(std::optional<ChatTime> contentFrom, const QStringList &numbers,
                          ChatTime now, std::optional<ChatTime> since,
                          const QList<HistoryCall> &calls, std::optional<ChatTime> seenFloor)
{
    if (numbers.isEmpty())
        return 0;
    ChatTime threshold = since.value_or(ChatTime::fromMicros(now.micros() - weekMicros));
    if (seenFloor && *seenFloor > threshold)
        threshold = *seenFloor;
    if (contentFrom && *contentFrom > threshold)
        threshold = *contentFrom;
    return int(std::count_if(calls.cbegin(), calls.cend(), [&](const HistoryCall &call) {
        return call.missed() && call.startedAt > threshold && isCallWith(call, numbers);
    }));
}

} // namespace halvestra
