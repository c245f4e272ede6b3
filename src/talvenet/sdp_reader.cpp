/*
 * Holds one process-wide SDP reader, which setSdpReader replaces and readSdp calls.
 */
#include "talvenet/sdp_reader.h"

namespace talvenet {

namespace {

// Created on first use, so installing a reader during static initialisation works too.
SdpReader &installed()
{
    static SdpReader reader;
    return reader;
}

} // namespace

void setSdpReader(SdpReader reader)
{
    installed() = std::move(reader);
}

QVariantMap readSdp(const std::string &sdp)
{
    return installed() ? installed()(sdp) : QVariantMap{};
}

} // namespace talvenet
