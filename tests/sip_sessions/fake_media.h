/*
 * Stands in for the media engine so that a call can run in a test without devices or network. The
 * factory copies its switches into each session it makes and keeps that session, so a test can
 * inspect or steer it later through last(). A session replies to offer, answer and description
 * calls within the call itself, firing candidate and gathering handlers from inside
 * setLocalDescription, and it stores its arguments before it throws a requested failure. Handlers
 * have to be set before descriptions or ICE states are driven through it.
 */
#pragma once

#include "talvenet/rtc_session/media_session.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace talvenet::testing {

// How the fake connection gathers after a local description is set.
enum class Gathering { candidateThenComplete, candidateOnly, nothing };

// Tracks are plain flags here, so a test reads the effect of hold, mute or stop directly from the
// fields. Removing tracks and disabling them are separate: hasAudio() stays true while
// audioEnabled is false.
struct FakeStream final : MediaStream
{
    std::string id() const override { return "local-stream"; }
    bool hasAudio() const override { return audio; }
    bool hasVideo() const override { return video; }
    void removeAudioTracks() override { audio = false; }
    void removeVideoTracks() override { video = false; }
    void setAudioEnabled(bool enabled) override { audioEnabled = enabled; }
    void setVideoEnabled(bool enabled) override { videoEnabled = enabled; }
    void stop() override { stopped = true; }
    void addVideoTracksFrom(const MediaStream &other) override
    {
        // Video can only be gained here, never lost, and the audio of the other stream is ignored.
        video = video || other.hasVideo();
    }

    bool audio = true;
    bool video = false;
    bool audioEnabled = true;
    bool videoEnabled = true;
    bool stopped = false;
};

// Records the tones asked of it; can be told to fail.
struct FakeDtmfSender final : MediaDtmfSender
{
    struct Sent
    {
        std::string tones;
        int duration;
        int gap;
    };
    bool canInsertDtmf() const override { return true; }
    bool insertDtmf(const std::string &tones, int duration, int gap) override
    {
        // The whole tone string is compared, so failOn "1" does not refuse "12". The throw comes
        // before the push, which keeps refused tones out of sent.
        if (failOn == tones)
            throw std::runtime_error("DTMF sender failed");
        sent.push_back({tones, duration, gap});
        return true;
    }
    std::string failOn;
    std::vector<Sent> sent;
};

// A media session that answers at once with a canned description and records what the call
// session asked of it. Tests drive its ICE states through the handlers.
class FakeMediaSession final : public MediaSession
{
public:
    // Written without the "a=" prefix, as the candidate handler gets it; localDescription() adds
    // the prefix and the line end.
    static constexpr const char *kCandidate =
        "candidate:1 1 udp 2122260223 127.0.0.1 40000 typ host";

    void setHandlers(Handlers h) override { handlers = std::move(h); }
    std::shared_ptr<MediaStream> addLocalMedia(const QVariantMap &constraints) override
    {
        // Stored before the refusal, so a test can see what was asked for even when the capture
        // fails.
        captureConstraints = constraints;
        if (failCapture)
            throw std::runtime_error("NotAllowedError: capture refused");
        // Each capture replaces local, so a test that reads it sees the stream of the latest
        // capture only.
        local = std::make_shared<FakeStream>();
        const QVariant video = constraints.value(QStringLiteral("video"));
        // Video may come as a map of detailed constraints, which toBool() would read as false,
        // hence the type check. Audio counts only when it converts to true.
        local->video = video.typeId() == QMetaType::QVariantMap || video.toBool();
        local->audio = constraints.value(QStringLiteral("audio")).toBool();
        return local;
    }
    bool hasVideoInput() const override
    {
        // Counted before the failure, so refused queries show up as well; the counter is mutable
        // because this method is const.
        ++deviceQueries;
        if (failDevices)
            throw std::runtime_error("devices unavailable");
        return camera;
    }
    void addLocalStream(const std::shared_ptr<MediaStream> &) override {}

    QCoro::Task<SessionDescription> createOffer(QVariantMap constraints) override
    {
        // Kept for failed attempts too. As this is a coroutine, the throw below reaches the caller
        // when it awaits the task, not at the call.
        offerConstraints.push_back(constraints);
        if (failCreate)
            throw std::runtime_error("create failed");
        co_return SessionDescription{SdpType::offer, sdp("actpass")};
    }
    QCoro::Task<SessionDescription> createAnswer(QVariantMap) override
    {
        if (failCreate)
            throw std::runtime_error("create failed");
        co_return SessionDescription{SdpType::answer, sdp("active")};
    }
    QCoro::Task<void> setLocalDescription(SessionDescription description) override
    {
        // Description and signaling state are stored before any handler runs, so a handler that
        // calls localDescription() or signalingState() already finds the new values.
        localSdp = description;
        signaling = description.type == SdpType::offer ? SignalingState::haveLocalOffer
                                                       : SignalingState::stable;
        if (gathering != Gathering::nothing && handlers.iceCandidate)
            handlers.iceCandidate(kCandidate);
        if (gathering == Gathering::candidateThenComplete) {
            // Set ahead of the handler so both views agree. With candidateOnly the state never
            // reaches complete, which leaves the caller to go on without that event.
            gatheringState = IceGatheringState::complete;
            handlers.iceGatheringStateChanged(IceGatheringState::complete);
        }
        co_return;
    }
    QCoro::Task<void> setRemoteDescription(SessionDescription description) override
    {
        // A refused description is still listed in remote, but the signaling state stays as it
        // was.
        remote.push_back(description);
        if (failRemote)
            throw std::runtime_error("remote refused");
        signaling = description.type == SdpType::offer ? SignalingState::haveRemoteOffer
                                                       : SignalingState::stable;
        co_return;
    }
    std::optional<SessionDescription> localDescription() const override
    {
        if (!localSdp)
            return std::nullopt;
        SessionDescription out = *localSdp;
        // The candidate is added to a copy on each read, so localSdp stays plain and repeated
        // reads do not pile up candidate lines. It lands at the end, inside the only media
        // section.
        if (gathering != Gathering::nothing)
            out.sdp += std::string("a=") + kCandidate + "\r\n";
        return out;
    }
    SignalingState signalingState() const override { return signaling; }
    IceGatheringState iceGatheringState() const override { return gatheringState; }
    IceConnectionState iceConnectionState() const override { return ice; }
    void setDirection(MediaDirection) override {}
    MediaDtmfSender *dtmfSender() override { return dtmf.get(); }
    void close() override { closed = true; }

    void reportIce(IceConnectionState state)
    {
        ice = state;
        handlers.iceConnectionStateChanged(state);
    }

    // One audio section that differs only in its setup role: "actpass" for offers, "active" for
    // answers. The a=sendrecv line stands alone between line ends, which lets tests find it as a
    // whole line.
    static std::string sdp(const char *setup)
    {
        return std::string(
                   "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\n"
                   "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\nc=IN IP4 0.0.0.0\r\n"
                   "a=mid:audio0\r\na=ice-ufrag:fake\r\na=ice-pwd:fakefakefakefakefakefake\r\n"
                   "a=fingerprint:sha-256 00:11\r\na=setup:") +
               setup + "\r\na=rtcp-mux\r\na=sendrecv\r\na=rtpmap:111 OPUS/48000/2\r\n";
    }

    Handlers handlers;
    std::shared_ptr<FakeDtmfSender> dtmf; // none: no audio sender
    Gathering gathering = Gathering::candidateThenComplete;
    bool failCapture = false;
    bool failCreate = false;
    bool failRemote = false;
    bool closed = false;
    bool camera = false;
    bool failDevices = false;
    mutable int deviceQueries = 0;
    QVariantMap captureConstraints;
    std::vector<QVariantMap> offerConstraints;
    std::shared_ptr<FakeStream> local;
    std::optional<SessionDescription> localSdp;
    std::vector<SessionDescription> remote;
    SignalingState signaling = SignalingState::stable;
    IceGatheringState gatheringState = IceGatheringState::newState;
    IceConnectionState ice = IceConnectionState::newState;
};

// Switches are copied at creation, so they must be set before the call makes its session; later
// changes reach only sessions made afterwards. The camera and failDevices switches are not passed
// on and have to be set on the session itself.
class FakeMediaFactory final : public MediaSessionFactory
{
public:
    std::shared_ptr<MediaSession> create(const QVariantMap &, const QVariantMap &) override
    {
        auto session = std::make_shared<FakeMediaSession>();
        session->gathering = gathering;
        session->failCapture = failCapture;
        session->failCreate = failCreate;
        session->failRemote = failRemote;
        // The sender is shared, not copied: all sessions made with it add to the same sent list.
        session->dtmf = dtmf;
        made.push_back(session);
        return session;
    }
    // Needs at least one created session, since back() on an empty vector is undefined.
    FakeMediaSession &last() { return *made.back(); }

    Gathering gathering = Gathering::candidateThenComplete;
    bool failCapture = false;
    bool failCreate = false;
    bool failRemote = false;
    std::shared_ptr<FakeDtmfSender> dtmf;
    // Shared ownership keeps a session readable after the call has let go of it, for instance to
    // check closed.
    std::vector<std::shared_ptr<FakeMediaSession>> made;
};

} // namespace talvenet::testing
