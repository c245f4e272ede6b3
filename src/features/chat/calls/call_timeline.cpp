#include "features/chat/calls/call_timeline.h"

namespace halvestra {

QList<HistoryCall> callsByStart(QList<HistoryCall> calls)
{
    std::stable_sort(calls.begin(), calls.end(), [](const HistoryCall &a, const HistoryCall &b) {
        if (a.startedAt != b.startedAt)
            return a.startedAt < b.startedAt;
        return a.id < b.id;
    });
    return calls;
}

} // namespace halvestra
