#pragma once

#include <QCoroTask>

class QWidget;

namespace halvestra {

// The desktop's "Sound and devices" dialog, 480 px wide; completes when it closes. The device
// choices come with the desktop's sound settings; until then it holds its title and Close.
QCoro::Task<void> showSoundDevicePicker(QWidget *context);

} // namespace halvestra
