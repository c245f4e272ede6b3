/*
 * Gives the wire text of a token kind, constant because only one kind exists.
 */
#include "platform/push/push_token_kind.h"

namespace halvestra {

QString toWire(PushTokenKind)
{
    return QStringLiteral("apns");
}

} // namespace halvestra
