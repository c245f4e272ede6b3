/*
 * Finds the video side of the phone engine by a runtime cast of the same object, so both pointers
 * share ownership; a failed cast gives none.
 */
#include "features/phone/video_call_engine_provider.h"

#include "features/phone/phone_engine.h"
#include "features/phone/phone_engine_provider.h"
#include "features/phone/video_call_engine.h"

namespace halvestra {

const Provider<std::shared_ptr<VideoCallEngine>> videoCallEngineProvider(
    [](Ref &ref) -> std::shared_ptr<VideoCallEngine> {
        return std::dynamic_pointer_cast<VideoCallEngine>(ref.watch(phoneEngineProvider));
    },
    {false, "videoCallEngine"});

} // namespace halvestra
