/*
 * Hands over a requested message id once: take() copies the state before clearing it, so a
 * repeated call finds nothing.
 */
#include "features/voicemail/voicemail_focus.h"

namespace halvestra {

std::optional<QString> VoicemailFocus::take()
{
    std::optional<QString> id = state();
    setState(std::nullopt);
    return id;
}

const ControllerProvider<VoicemailFocus>
    voicemailFocusProvider([](Ref &) { return std::make_unique<VoicemailFocus>(); },
                           {false, "voicemailFocusProvider"});

} // namespace halvestra
