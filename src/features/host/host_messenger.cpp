/*
 * Gives the messenger provider its default value, a null pointer.
 */
#include "features/host/host_messenger.h"

namespace halvestra {

const Provider<BinaryMessenger *> hostMessengerProvider([](Ref &) -> BinaryMessenger * {
    return nullptr;
});

} // namespace halvestra
