#pragma once

#include "features/chat/calls/call_matching.h"
#include "features/history/history_call.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <functional>
#include <variant>

namespace halvestra {

// One timeline row of calls, oldest first, never empty.
struct CallGroup
{
    QList<HistoryCall> calls;

    const HistoryCall &latest() const { return calls.last(); }
    QString key() const { return QStringLiteral("call-") + calls.first().id; }
    // Every call of the group is an unanswered incoming call.
    bool missed() const
    {
        return std::all_of(calls.cbegin(), calls.cend(), [](const auto &c) { return c.missed(); });
    }
    bool operator==(const CallGroup &) const = default;
};

// A row of the caller's own kind (a message bubble).
template<typename T>
struct TimelineItem
{
    T item;
    bool operator==(const TimelineItem &) const = default;
};

struct TimelineCalls
{
    CallGroup group;
    bool operator==(const TimelineCalls &) const = default;
};

template<typename T>
using TimelineEntry = std::variant<TimelineItem<T>, TimelineCalls>;

// Calls in their own order by start time (then id).
QList<HistoryCall> callsByStart(QList<HistoryCall> calls);
// Appends a call: a missed call joins a missed group of the same local day right before it.
template<typename T>
void appendCall(QList<TimelineEntry<T>> &entries, const HistoryCall &call)
{
    if (call.missed() && !entries.isEmpty()) {
        if (auto *last = std::get_if<TimelineCalls>(&entries.last());
            last && last->group.missed() &&
            sameLocalDay(last->group.latest().startedAt, call.startedAt)) {
            last->group.calls.append(call);
            return;
        }
    }
    entries.append(TimelineCalls{CallGroup{{call}}});
}

// The items in their order (oldest first) with the calls placed among them: a call comes before
// the first item not older than it; unanswered incoming calls with nothing between them on one
// local day share a row.
template<typename T>
QList<TimelineEntry<T>> mergeCallTimeline(const QList<T> &items,
                                          const std::function<ChatTime(const T &)> &timeOf,
                                          const QList<HistoryCall> &calls)
{
    const QList<HistoryCall> ordered = callsByStart(calls);
    QList<TimelineEntry<T>> entries;
    qsizetype next = 0;
    for (const T &item : items) {
        const ChatTime at = timeOf(item);
        while (next < ordered.size() && ordered[next].startedAt <= at)
            appendCall(entries, ordered[next++]);
        entries.append(TimelineItem<T>{item});
    }
    while (next < ordered.size())
        appendCall(entries, ordered[next++]);
    return entries;
}

} // namespace halvestra
