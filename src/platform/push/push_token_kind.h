#pragma once

#include <QString>

namespace halvestra {

// The kind of push token a gateway delivers.
enum class PushTokenKind { apns };

QString toWire(PushTokenKind kind);

} // namespace halvestra
