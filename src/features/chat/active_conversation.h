#pragma once

#include "runtime/providers/controller.h"
#include "runtime/providers/provider_container.h"

#include <QString>

#include <optional>

namespace halvestra {

// The conversation whose page is open; none without one.
class ActiveConversation : public StateController<std::optional<QString>>
{
    Q_OBJECT
public:
    void enter(const QString &conversationId);
    // Only the page that entered it clears it: a page opened meanwhile stays active.
    void leave(const QString &conversationId);
};

extern const ControllerProvider<ActiveConversation> activeConversationProvider;

} // namespace halvestra
