#pragma once

namespace halvestra {

class ProviderContainer;
struct SseData;

// The chat stream also carries frames that belong to others: typing to the chat's typing state,
// presence to the colleagues' presence. Hands such a frame to its owner and returns true; false
// for a frame that is the chat's own.
bool routeOthersFrame(ProviderContainer &container, const SseData &frame);

} // namespace halvestra
