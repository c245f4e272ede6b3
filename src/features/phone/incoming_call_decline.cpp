/*
 * Supplies the default, an empty function, so no call is declined.
 */
#include "features/phone/incoming_call_decline.h"

namespace halvestra {

const Provider<IncomingCallDecline> incomingCallDeclineProvider([](Ref &) {
    return IncomingCallDecline();
});

} // namespace halvestra
