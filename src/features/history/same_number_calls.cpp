#include "features/history/same_number_calls.h"

namespace halvestra {

namespace {

QString digitsOf(const QString &number)
{
    QString digits;
    for (const QChar c : number) {
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    }
    return digits;
}

} // namespace

QList<HistoryCall> sameNumberCalls(const HistoryCall &call, const QList<HistoryCall> &calls,
                                   int limit)
{
    const QString digits = digitsOf(call.counterparty);
    QList<HistoryCall> same;
    for (const HistoryCall &other : calls) {
        if (same.size() >= limit)
            break;
        if (other.id != call.id && digitsOf(other.counterparty) == digits)
            same.append(other);
    }
    return same;
}

} // namespace halvestra
