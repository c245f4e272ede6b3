#pragma once

namespace talvenet {
class Listener;
class RTCSession;
} // namespace talvenet

namespace halvestra {

// Makes the call's received audio inaudible: every audio track the session reports, and every
// one its peer connection receives later, is disabled. With the call muted as well, a silent
// leg sends nothing and plays nothing. The handlers live as long as the listener.
void silenceSession(talvenet::RTCSession &session, const talvenet::Listener &listener);

} // namespace halvestra
