#pragma once

#include "channels/method_channel.h"

#include <QObject>

namespace halvestra {

// The native end of "io.tamor.halvestra/desktop". The Linux services behind it come with
// their own change; until then every method answers not-implemented.
class DesktopChannel : public QObject
{
    Q_OBJECT
public:
    DesktopChannel(BinaryMessenger &messenger, QObject *parent);

    MethodChannel &channel() { return m_channel; }

private:
    void handle(const MethodCall &call, const MethodReply &reply);
    MethodChannel m_channel;
};

} // namespace halvestra
