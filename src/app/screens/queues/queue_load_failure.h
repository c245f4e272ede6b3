#pragma once

#include <QPointer>

class QWidget;

namespace halvestra {

class PbxEmptyState;
class QueueWorkController;
struct QueueWorkState;

// The empty state shown while no queue work could be loaded: what failed, and "Try again",
// which loads once more.
PbxEmptyState *newQueueLoadFailure(const QueueWorkState &state,
                                   QPointer<QueueWorkController> controller, QWidget *parent);

} // namespace halvestra
