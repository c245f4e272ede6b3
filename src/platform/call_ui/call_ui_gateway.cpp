/*
 * Reads the call id out of any call-UI event and gives end reasons their wire text.
 */
#include "platform/call_ui/call_ui_gateway.h"

namespace halvestra {

QString callUiEventId(const CallUiEvent &event)
{
    // Compiles only while each event type in the variant has an id member.
    return std::visit([](const auto &e) { return e.id; }, event);
}

QString toWire(RemoteEndReason reason)
{
    switch (reason) {
    case RemoteEndReason::answeredElsewhere:
        break;
    }
    return QStringLiteral("answered-elsewhere");
}

CallUiGateway::CallUiGateway(QObject *parent)
    : QObject(parent)
{}

CallUiGateway::~CallUiGateway() = default;

} // namespace halvestra
