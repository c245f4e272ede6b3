#pragma once

#include <QVariantMap>

namespace talvenet {

struct RTCSessionOptions;

// Lays a caller's options map over typed call options: the map-valued options ("pcConfig",
// "mediaConstraints", "rtcConstraints", "rtcOfferConstraints", "rtcAnswerConstraints", "data")
// are merged deeply, the others replaced. Unknown keys are ignored.
void mergeCallOptions(RTCSessionOptions &options, const QVariantMap &custom);

} // namespace talvenet
