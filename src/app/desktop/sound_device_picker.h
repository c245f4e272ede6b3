#pragma once

#include <QCoroTask>

class QWidget;

namespace halvestra {

class ProviderContainer;

// The desktop's "Sound and devices" dialog, 480 px wide, with the microphone and call-speaker
// choices; every choice applies at once. Completes when it closes.
QCoro::Task<void> showSoundDevicePicker(ProviderContainer &container, QWidget *context);

} // namespace halvestra
