/*
 * Answers the request for pending wakes with an empty list, without waiting for anything. The
 * provider hands this implementation out behind the abstract interface.
 */
#include "platform/push/push_wake_gateway.h"

namespace halvestra {

PushWakeGateway::PushWakeGateway(QObject *parent)
    : QObject(parent)
{}

PushWakeGateway::~PushWakeGateway() = default;

QCoro::Task<QList<WakeCall>> NativePushWakeGateway::takePending()
{
    co_return QList<WakeCall>();
}

const Provider<std::shared_ptr<PushWakeGateway>> pushWakeGatewayProvider([](Ref &) {
    return std::shared_ptr<PushWakeGateway>(std::make_shared<NativePushWakeGateway>());
});

} // namespace halvestra
