#pragma once

#include "channels/method_channel.h"
#include "host/autostart_entry.h"

#include <QObject>

namespace halvestra {

// The native end of "io.tamor.halvestra/desktop", answered with Linux services: launch at login
// is the user's XDG autostart entry. Methods not served yet answer not-implemented.
class DesktopChannel : public QObject
{
    Q_OBJECT
public:
    DesktopChannel(BinaryMessenger &messenger, QObject *parent,
                   AutostartEntry autostart = AutostartEntry());

    MethodChannel &channel() { return m_channel; }

private:
    void handle(const MethodCall &call, const MethodReply &reply);
    MethodChannel m_channel;
    AutostartEntry m_autostart;
};

} // namespace halvestra
