#pragma once

#include <QVariantMap>

#include <string>

namespace halvestra::webrtc {

// Reads SDP text into the session map the call sessions use: {"direction", "media": [{"type",
// "port", "protocol", "direction", "mid"}]}.
QVariantMap readSdpForSessions(const std::string &sdp);

} // namespace halvestra::webrtc
