#pragma once

#include <QCoroTask>

class QWidget;

namespace halvestra {

struct Message;

// Explains an edit: when the message was changed and sent, and that the earlier text is gone.
// A 420 x 260 dialog on the desktop, a bottom sheet on phones; completes when it closes.
QCoro::Task<void> showEditedInfo(QWidget *context, Message message);

} // namespace halvestra
