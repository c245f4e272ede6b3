#pragma once

#include <QVariantMap>

#include <functional>
#include <string>

namespace talvenet {

// Turns SDP text into the session map the call sessions read. The media layer installs the real
// reader; without one every body reads as an empty map.
using SdpReader = std::function<QVariantMap(const std::string &sdp)>;
void setSdpReader(SdpReader reader);
QVariantMap readSdp(const std::string &sdp);

} // namespace talvenet
