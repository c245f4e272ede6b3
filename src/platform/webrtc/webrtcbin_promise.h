#pragma once

// Internal to the engine: the answers of webrtcbin's action signals, brought to the Qt thread.

#include "platform/webrtc/gst_ref.h"
#include "platform/webrtc/gst_support.h"

#include <QString>

#include <gst/gst.h>

#include <functional>
#include <memory>

namespace halvestra::webrtc {

// A promise whose reply is copied on webrtcbin's thread and handed to `onReply` on the Qt
// thread (null when there is none); dropped unrun once the anchor is detached.
GstRef<GstPromise> replyOnLoop(const std::shared_ptr<LoopAnchor> &anchor,
                               std::function<void(const GstStructure *)> onReply);

// The error a reply carries, or empty.
QString replyError(const GstStructure *reply);

} // namespace halvestra::webrtc
