/*
 * Defines the messenger provider with a null pointer as default.
 */
#include "features/host_channels/host_messenger.h"

namespace halvestra {

const Provider<BinaryMessenger *> hostMessengerProvider([](Ref &) -> BinaryMessenger * {
    return nullptr;
});

} // namespace halvestra
