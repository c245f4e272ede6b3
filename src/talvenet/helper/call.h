#pragma once

#include "talvenet/enums.h"
#include "talvenet/helper/helper_states.h"

#include <QCoroTask>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace talvenet {

class MediaSession;
class MediaStream;
class RTCSession;
struct RTCSessionOptions;
struct TerminateOptions;

// One live call of the helper facade: its session and the last state the listeners heard.
class Call
{
public:
    Call(std::string id, std::shared_ptr<RTCSession> session);

    const std::string &id() const { return m_id; }
    const std::shared_ptr<RTCSession> &session() const { return m_session; }
    CallStateEnum state = CallStateEnum::CALL_INITIATION;

    QCoro::Task<void> answer(RTCSessionOptions options);
    // Stops the call's local and remote media at once, then ends the call unless it has ended
    // (the options refuse a ringing call with a status code).
    void hangup();
    void hangup(const TerminateOptions &options);
    void mute();
    void unmute();
    // Queues tones with the default timing.
    void sendDTMF(const std::string &tones);

    std::shared_ptr<MediaSession> peerConnection() const;
    // The user part of the remote identity; "" without one.
    std::string remote_identity() const;
    // The display name of the remote identity; "" without one.
    std::string remote_display_name() const;
    std::optional<Direction> direction() const;

    // The remote streams reported so far; hangup stops them.
    void addRemoteStream(std::shared_ptr<MediaStream> stream);

private:
    std::string m_id;
    std::shared_ptr<RTCSession> m_session;
    std::vector<std::shared_ptr<MediaStream>> m_remoteStreams;
};

} // namespace talvenet
