#pragma once

#include "features/history/history_call.h"

#include <QCoroTask>
#include <QList>

class QWidget;

namespace halvestra {

class ProviderContainer;

// The detail of one call in a 460 x 620 desktop dialog whose back button closes it; completes
// once the dialog has closed.
QCoro::Task<void> showCallDetailDialog(QWidget *context, ProviderContainer &container,
                                       HistoryCall call, QList<HistoryCall> earlier);

} // namespace halvestra
