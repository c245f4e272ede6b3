#pragma once

#include "features/history/history_call.h"

#include <QList>

namespace halvestra {

// The other calls of the list with the call's number, in list order and at most limit of them:
// numbers are compared by their digits only, so "+48 600 100 200" is "48600100200", and calls
// without a number go with each other. The call itself (by id) never counts.
QList<HistoryCall> sameNumberCalls(const HistoryCall &call, const QList<HistoryCall> &calls,
                                   int limit);

} // namespace halvestra
