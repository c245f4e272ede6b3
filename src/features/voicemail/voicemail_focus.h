#pragma once

#include "runtime/providers/controller.h"
#include "runtime/providers/provider_container.h"

#include <QString>

#include <optional>

namespace halvestra {

// A request to open one message on the voicemail screen; the screen takes it once.
class VoicemailFocus : public StateController<std::optional<QString>>
{
    Q_OBJECT
public:
    void request(const QString &messageId) { setState(messageId); }
    // The requested id, once: the request is consumed.
    std::optional<QString> take();
};

extern const ControllerProvider<VoicemailFocus> voicemailFocusProvider;

} // namespace halvestra
