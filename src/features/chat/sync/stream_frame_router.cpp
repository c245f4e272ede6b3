/*
 * Takes typing and presence frames out of the chat stream and passes their data to the controllers
 * concerned; false leaves the frame to the caller.
 */
#include "features/chat/sync/stream_frame_router.h"

#include "features/chat/chat_typing_controller.h"
#include "features/chat/sync/sse_frame.h"
#include "features/contacts/colleague_presence_controller.h"
#include "runtime/providers/provider_container.h"

namespace halvestra {

bool routeOthersFrame(ProviderContainer &container, const SseData &frame)
{
    if (frame.event == u"typing") {
        container.read(chatTypingProvider)->receivedFrame(frame.data);
        return true;
    }
    if (frame.event == u"presence") {
        // Nobody follows presence without the colleagues' list: the frame has no reader.
        if (container.exists(colleaguePresenceProvider))
            container.read(colleaguePresenceProvider)->receivedFrame(frame.data);
        // Still true without a reader, or the sync engine would queue the frame as a chat event.
        return true;
    }
    return false;
}

} // namespace halvestra
