#pragma once

#include "channels/method_channel.h"

#include <QObject>

namespace halvestra {

// The native end of "io.tamor.halvestra/updates". The updater behind it comes with its own
// change; until then every method answers not-implemented.
class UpdatesChannel : public QObject
{
    Q_OBJECT
public:
    UpdatesChannel(BinaryMessenger &messenger, QObject *parent);

    MethodChannel &channel() { return m_channel; }

private:
    void handle(const MethodCall &call, const MethodReply &reply);
    MethodChannel m_channel;
};

} // namespace halvestra
