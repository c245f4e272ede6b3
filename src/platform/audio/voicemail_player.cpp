/*
 * Anchors the abstract player's destructor here; playback itself belongs to subclasses.
 */
#include "platform/audio/voicemail_player.h"

namespace halvestra {

VoicemailPlayer::~VoicemailPlayer() = default;

} // namespace halvestra
