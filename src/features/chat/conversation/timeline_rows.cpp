/*
 * Turns delivered messages, unsent outbox entries and calls into the rows of a chat timeline.
 * timelineBubbles brings messages and entries into one form, and timelineRows merges those bubbles
 * with calls, putting a day row before each change of local date and using bubblesJoin to find
 * where runs begin. callsInWindow picks the calls to show beside the loaded messages. The
 * functions keep no state between calls, so a change in any input means computing the rows again.
 */
#include "features/chat/conversation/timeline_rows.h"

#include "features/chat/calls/call_matching.h"
#include "features/chat/calls/conversation_calls_controller.h"
#include "features/chat/conversation/conversation_controller.h"

#include <QDateTime>
#include <QSet>
#include <QTime>

#include <cstdlib>

namespace halvestra {

namespace {

constexpr qint64 runGapMicros = 5LL * 60 * 1000 * 1000;

// The day is taken in the local zone: with a clock two hours ahead of UTC, 23:30 UTC already
// belongs to the next day.
QDate localDateOf(ChatTime time)
{
    return time.toDateTime().toLocalTime().date();
}

// While the user's own actor id is unknown, each delivered message counts as someone else's.
TimelineBubble bubbleOf(const Message &message, const std::optional<QString> &myActorId)
{
    return TimelineBubble{
        .key = message.clientMessageId.value_or(message.id),
        .mine = myActorId && message.author.id == *myActorId,
        .createdAt = message.createdAt,
        .author = message.author,
        .text = message.text,
        .attachments = message.attachments,
        .uploads = {},
        .deleted = message.deletedAt.has_value(),
        .seq = message.seq,
        .message = message,
        .pending = std::nullopt,
        .mentions = message.mentions,
    };
}

TimelineBubble bubbleOf(const OutboxEntry &entry)
{
    return TimelineBubble{
        .key = entry.clientMessageId,
        .mine = true,
        .createdAt = entry.createdAt,
        .author = std::nullopt,
        .text = entry.text,
        .attachments = {},
        .uploads = entry.attachments,
        .deleted = false,
        .seq = std::nullopt,
        .message = std::nullopt,
        .pending = entry,
        .mentions = entry.mentions,
    };
}

std::optional<QString> authorIdOf(const TimelineBubble &bubble)
{
    if (!bubble.author)
        return std::nullopt;
    return bubble.author->id;
}

} // namespace

QString DayRow::key() const
{
    const QDateTime midnight(day, QTime(0, 0));
    return QStringLiteral("day-") + midnight.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

QString rowKey(const TimelineRow &row)
{
    return std::visit([](const auto &r) { return r.key(); }, row);
}

QList<TimelineBubble> timelineBubbles(const QList<Message> &messages,
                                      const QList<OutboxEntry> &outbox,
                                      const std::optional<QString> &myActorId)
{
    // An entry can still be in the outbox when its message is already listed; without this set it
    // would appear twice under the same key.
    QSet<QString> arrived;
    for (const Message &message : messages) {
        if (message.clientMessageId)
            arrived.insert(*message.clientMessageId);
    }
    QList<TimelineBubble> bubbles;
    bubbles.reserve(messages.size() + outbox.size());
    for (const Message &message : messages)
        bubbles.append(bubbleOf(message, myActorId));
    for (const OutboxEntry &entry : outbox) {
        if (!arrived.contains(entry.clientMessageId))
            bubbles.append(bubbleOf(entry));
    }
    return bubbles;
}

bool bubblesJoin(const TimelineBubble *earlier, const TimelineBubble &later)
{
    if (!earlier || earlier->mine != later.mine)
        return false;
    // Unsent bubbles have no author, so two of them compare equal here, while an unsent bubble
    // never joins a delivered one.
    if (authorIdOf(*earlier) != authorIdOf(later))
        return false;
    if (earlier->message && (!earlier->message->reactions.isEmpty() || earlier->message->thread))
        return false;
    // The absolute difference covers a `later` bubble with the smaller timestamp. A gap of 4:59
    // joins, exactly 5:00 does not.
    return std::llabs(later.createdAt.micros() - earlier->createdAt.micros()) < runGapMicros;
}

QList<TimelineRow> timelineRows(const QList<TimelineBubble> &bubbles,
                                const QList<HistoryCall> &calls)
{
    // An index into `bubbles`, not into the rows. With own delivered bubbles at 0 and 2 and an
    // unsent one at 3 it ends as 2, so 2 and 3 show a status.
    std::optional<qsizetype> lastSent;
    for (qsizetype i = 0; i < bubbles.size(); ++i) {
        if (bubbles[i].mine && !bubbles[i].pending)
            lastSent = i;
    }
    // The merge works on pointers into `bubbles`, which spares copying each bubble; they stay
    // valid because the list is not changed here.
    const auto entries = mergeCallTimeline<const TimelineBubble *>(
        [&] {
            QList<const TimelineBubble *> items;
            items.reserve(bubbles.size());
            for (const TimelineBubble &bubble : bubbles)
                items.append(&bubble);
            return items;
        }(),
        [](const TimelineBubble *const &bubble) { return bubble->createdAt; }, calls);

    QList<TimelineRow> rows;
    rows.reserve(entries.size() + 8);
    std::optional<QDate> previousDay;
    const TimelineBubble *previousBubble = nullptr;
    // Counts the bubbles passed so far. It matches lastSent only while the merge keeps the bubbles
    // in their given order and drops none.
    qsizetype j = 0;
    for (const auto &entry : entries) {
        const auto *item = std::get_if<TimelineItem<const TimelineBubble *>>(&entry);
        // A call group is placed by its first call, so a group must never be empty.
        const ChatTime time = item ? item->item->createdAt
                                   : std::get<TimelineCalls>(entry).group.calls.first().startedAt;
        const QDate day = localDateOf(time);
        const bool newDay = day != previousDay;
        if (newDay)
            rows.append(DayRow{day});
        if (item) {
            const TimelineBubble &bubble = *item->item;
            // A new day starts a run even when the times are close, such as 23:58 and 00:01.
            rows.append(BubbleRow{
                .bubble = bubble,
                .startsRun = newDay || !bubblesJoin(previousBubble, bubble),
                .showsStatus = j == lastSent || bubble.pending.has_value(),
            });
            previousBubble = &bubble;
            ++j;
        } else {
            rows.append(CallRow{std::get<TimelineCalls>(entry).group});
            // A call card ends the run: with no previous bubble, bubblesJoin returns false for the
            // next one.
            previousBubble = nullptr;
        }
        previousDay = day;
    }
    return rows;
}

CallWindow callsInWindow(const ConversationCalls &calls, const ConversationState &state,
                         ChatTime now)
{
    if (calls.counterparts.isEmpty() || state.loading)
        return {};
    std::optional<ChatTime> oldest;
    if (!state.messages.isEmpty())
        oldest = state.messages.first().createdAt;
    const ChatTime start = callWindowStart(calls.contentFrom, state.hasMore, oldest, now);
    CallWindow window{.calls = calls.from(start), .reachBackTo = std::nullopt};
    // The last call is taken as the oldest, so the call list has to be newest first. If the window
    // starts at 10:00 and an incomplete list ends with a call at 12:00, reachBackTo becomes 10:00.
    if (!calls.complete && !calls.calls.isEmpty() && calls.calls.last().startedAt > start)
        window.reachBackTo = start;
    return window;
}

} // namespace halvestra
