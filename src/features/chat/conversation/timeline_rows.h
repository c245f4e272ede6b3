#pragma once

#include "features/chat/actor_ref.h"
#include "features/chat/calls/call_timeline.h"
#include "features/chat/message.h"
#include "features/chat/outbox/outbox_entry.h"
#include "features/history/history_call.h"
#include "runtime/clock/chat_time.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace halvestra {

struct ConversationCalls;
struct ConversationState;

// One message as the timeline shows it: a delivered message, or an unsent outbox entry. Both
// forms of one message share the key (its clientMessageId), so its row view survives delivery.
struct TimelineBubble
{
    QString key;
    bool mine = false;
    ChatTime createdAt;
    // None for an unsent message.
    std::optional<ActorRef> author;
    std::optional<QString> text;
    QList<NodeRef> attachments;
    // The files of an unsent message.
    QList<OutboxAttachment> uploads;
    bool deleted = false;
    std::optional<qint64> seq;
    std::optional<Message> message;
    std::optional<OutboxEntry> pending;
    QList<ActorRef> mentions;

    bool failed() const { return pending && pending->failed; }
    bool operator==(const TimelineBubble &) const = default;
};

// The start of a local day.
struct DayRow
{
    QDate day;
    // "day-" and the local midnight in ISO-8601 with milliseconds.
    QString key() const;
    bool operator==(const DayRow &) const = default;
};

struct CallRow
{
    CallGroup group;
    QString key() const { return group.key(); }
    bool operator==(const CallRow &) const = default;
};

struct BubbleRow
{
    TimelineBubble bubble;
    // Begins a run of bubbles under one author line: a new day, or not joined to the one before.
    bool startsRun = true;
    // Carries its delivery status instead of the bare time.
    bool showsStatus = false;
    QString key() const { return bubble.key; }
    bool operator==(const BubbleRow &) const = default;
};

using TimelineRow = std::variant<DayRow, CallRow, BubbleRow>;

QString rowKey(const TimelineRow &row);

// The messages in their order, then the outbox entries whose message has not arrived yet.
QList<TimelineBubble> timelineBubbles(const QList<Message> &messages,
                                      const QList<OutboxEntry> &outbox,
                                      const std::optional<QString> &myActorId);

// Whether `later` continues the run of `earlier`: one side, one author, nothing hanging under
// the earlier message, and less than 5 minutes apart.
bool bubblesJoin(const TimelineBubble *earlier, const TimelineBubble &later);

// Day rows, call cards and bubbles in time order. Only the newest delivered own bubble and the
// unsent ones carry a delivery status.
QList<TimelineRow> timelineRows(const QList<TimelineBubble> &bubbles,
                                const QList<HistoryCall> &calls = {});

// The calls that belong beside the loaded messages, and how far back the call list has to reach
// when its oldest loaded call is newer than the window's start.
struct CallWindow
{
    QList<HistoryCall> calls;
    std::optional<ChatTime> reachBackTo;
    bool operator==(const CallWindow &) const = default;
};

CallWindow callsInWindow(const ConversationCalls &calls, const ConversationState &state,
                         ChatTime now);

} // namespace halvestra
