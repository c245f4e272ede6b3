/*
 * Scans the list once, reducing each counterparty to its digits before comparing it with the given
 * call's digits.
 */
#include "features/history/same_number_calls.h"

#include "features/history/call_party.h"

namespace halvestra {

QList<HistoryCall> sameNumberCalls(const HistoryCall &call, const QList<HistoryCall> &calls,
                                   int limit)
{
    const QString digits = numberDigits(call.counterparty);
    QList<HistoryCall> same;
    for (const HistoryCall &other : calls) {
        // Tested before appending, so a limit of 0 gives an empty list.
        if (same.size() >= limit)
            break;
        if (other.id != call.id && numberDigits(other.counterparty) == digits)
            same.append(other);
    }
    return same;
}

} // namespace halvestra
