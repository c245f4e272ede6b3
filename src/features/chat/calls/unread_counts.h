#pragma once

#include "runtime/providers/provider_container.h"
#include "runtime/providers/value_controller.h"

namespace halvestra {

// Badge counts of the tabs: the voicemail count follows voicemailUnreadProvider, chat's follow
// chatUnreadProvider.
struct UnreadCounts
{
    int chatMissedCalls = 0;
    int chatMessages = 0;
    int voicemail = 0;
    bool operator==(const UnreadCounts &) const = default;
};
using UnreadCountsController = ValueController<UnreadCounts>;
extern const ControllerProvider<UnreadCountsController> unreadCountsProvider;

} // namespace halvestra
