#pragma once

#include <QList>

#include <functional>

class QWidget;

namespace halvestra {

struct QueueWorkState;

// The notices of the queue state, in order: a change the PBX did not confirm or did not take
// (with "Retry"), a change overtaken by another, a number without a phone, a configuration
// still being activated. Empty when there is nothing to say.
QList<QWidget *> queueNotices(QWidget *context, const QueueWorkState &state,
                              std::function<void()> retry);

} // namespace halvestra
