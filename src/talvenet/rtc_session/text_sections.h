#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace talvenet {

// An m= section taken out of an offer, with its place among the offer's sections.
struct RemovedMediaSection
{
    std::size_t index = 0;
    std::string mline; // "m=text 5000 RTP/AVP 98"
    std::string mid;   // empty when the section had none
};

struct SdpWithoutText
{
    std::string sdp;
    std::vector<RemovedMediaSection> removed;
};

// Takes every m=text section out of the SDP text (the media engine takes audio and video only).
SdpWithoutText removeTextSections(const std::string &sdp);

// Gives an answer back the sections its offer lost, each rejected with port 0 at its index, so
// the answer has as many m= lines as the offer (RFC 3264 section 6).
std::string restoreRejectedSections(const std::string &answer,
                                    const std::vector<RemovedMediaSection> &removed);

} // namespace talvenet
