#pragma once

#include "features/files/transfer.h"

#include <QCoroTask>
#include <QList>

#include <functional>

class QWidget;

namespace halvestra {

using FilePicking = std::function<QCoro::Task<QList<PickedFile>>()>;

// Runs a file or photo chooser and gives what was picked. A chooser the system cannot open
// gives none, after a snack saying so on the context's window while the context is still there;
// other errors pass on.
QCoro::Task<QList<PickedFile>> pickFiles(QWidget *context, FilePicking picker);

} // namespace halvestra
