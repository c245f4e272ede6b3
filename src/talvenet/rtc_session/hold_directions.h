#pragma once

#include <QVariantMap>

#include <string>

namespace talvenet {

// What a peer's offer means for this side: whether it carries video and whether it puts the
// call on hold.
struct OfferedHold
{
    bool video = false;
    bool hold = false;
};

// Reads the parsed offer ("direction" and "media" with "type" and "direction"). The last audio
// or video section decides hold: its own direction, else the session's, else sendrecv; sendonly
// and inactive hold. An offer without audio or video holds nothing.
OfferedHold readOfferedHold(const QVariantMap &sdp);

// Rewrites the direction of every audio and video section of an offer of ours for the hold
// state: sendonly while only we hold, recvonly while only the peer holds, inactive when both do
// or when the section already sent nothing (RFC 3264 section 8.4). Other sections and every
// other line stay as they are.
std::string holdDirections(const std::string &sdp, bool localHold, bool remoteHold);

} // namespace talvenet
