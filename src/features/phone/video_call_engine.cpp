/*
 * Reads the call id from whichever alternative the event holds; each needs a callId member.
 */
#include "features/phone/video_call_engine.h"

namespace halvestra {

VideoCallEngine::~VideoCallEngine() = default;

QString callIdOf(const VideoEngineEvent &event)
{
    return std::visit([](const auto &e) { return e.callId; }, event);
}

} // namespace halvestra
