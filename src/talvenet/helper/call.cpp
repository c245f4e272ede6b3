/*
 * Gives a session a small call-level interface. Most methods forward straight to the RTCSession
 * handed to the constructor, and the identity getters flatten its optional data to plain strings.
 * Hanging up does more: it stops the media streams first and terminates the session afterwards.
 * The remote streams it stops are those collected earlier through addRemoteStream, while the local
 * one is fetched from the session at that moment.
 */
#include "talvenet/helper/call.h"

#include "talvenet/logger.h"
#include "talvenet/rtc_session/rtc_session.h"

namespace talvenet {

namespace {

void stopStream(const char *which, MediaStream &stream)
{
    // Each bool converts to 0 or 1, so a stream with audio only logs 1 and one with both kinds
    // logs 2.
    const int tracks = int(stream.hasAudio()) + int(stream.hasVideo());
    logger().debug(std::string("Stopping ") + which +
                   " stream with tracks: " + std::to_string(tracks));
    if (stream.hasAudio())
        logger().debug(std::string("Stopping ") + which + " audio track");
    if (stream.hasVideo())
        logger().debug(std::string("Stopping ") + which + " video track");
    stream.stop();
}

} // namespace

Call::Call(std::string id, std::shared_ptr<RTCSession> session)
    : m_id(std::move(id))
    , m_session(std::move(session))
{}

QCoro::Task<void> Call::answer(RTCSessionOptions options)
{
    // The coroutine's own reference keeps the session alive while answer is suspended, even if
    // this Call is destroyed meanwhile; nothing after the await touches the Call.
    const std::shared_ptr<RTCSession> session = m_session;
    co_await session->answer(std::move(options));
}

void Call::hangup()
{
    hangup(TerminateOptions{});
}

void Call::hangup(const TerminateOptions &options)
{
    // Without a connection neither local nor remote streams are stopped, but the session is still
    // terminated below.
    if (!m_session->connection()) {
        logger().debug("peerConnection is null, can't stop tracks.");
    } else {
        if (const std::shared_ptr<MediaStream> &local = m_session->localMediaStream())
            stopStream("local", *local);
        // No null check is needed here, because addRemoteStream drops null streams.
        for (const std::shared_ptr<MediaStream> &remote : m_remoteStreams)
            stopStream("remote", *remote);
    }
    // A session that ended without the listeners having heard it yet cannot be ended again.
    if (state != CallStateEnum::ENDED && !m_session->isEnded())
        m_session->terminate(options);
}

void Call::mute()
{
    m_session->mute();
}

void Call::unmute()
{
    m_session->unmute();
}

void Call::sendDTMF(const std::string &tones)
{
    m_session->sendDTMF(tones);
}

std::shared_ptr<MediaSession> Call::peerConnection() const
{
    return m_session->connection();
}

std::string Call::remote_identity() const
{
    const std::shared_ptr<NameAddrHeader> &identity = m_session->remoteIdentity();
    // A missing header and a URI without a user part both give an empty string, so callers can't
    // tell them apart.
    return identity ? identity->uri().user().value_or(std::string()) : std::string();
}

std::string Call::remote_display_name() const
{
    const std::shared_ptr<NameAddrHeader> &identity = m_session->remoteIdentity();
    return identity ? identity->display_name().value_or(std::string()) : std::string();
}

std::optional<Direction> Call::direction() const
{
    return m_session->direction();
}

void Call::addRemoteStream(std::shared_ptr<MediaStream> stream)
{
    if (stream)
        m_remoteStreams.push_back(std::move(stream));
}

} // namespace talvenet
