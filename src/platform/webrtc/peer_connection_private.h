#pragma once

// Internal to the engine: what the units of one peer connection share.

#include "platform/webrtc/dtmf_event_tap.h"
#include "platform/webrtc/dtmf_sender.h"
#include "platform/webrtc/gst_ref.h"
#include "platform/webrtc/gst_support.h"
#include "platform/webrtc/peer_connection.h"
#include "platform/webrtc/receive_path.h"
#include "platform/webrtc/send_branch.h"

#include <QtCore/qloggingcategory.h>

#define GST_USE_UNSTABLE_API
#include <gst/webrtc/webrtc.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

Q_DECLARE_LOGGING_CATEGORY(lcWebRtc)

namespace halvestra::webrtc {

struct PeerConnection::Private
{
    explicit Private(PeerConnection *owner);

    PeerConnection *owner;
    std::shared_ptr<LoopAnchor> anchor;
    GstRef<GstElement> pipeline;
    GstElement *webrtc = nullptr; // owned by the pipeline
    // Sees what the first remote audio plays, for the echo canceller of this call's microphone.
    GstRef<GstElement> echoProbe;
    bool echoProbePlaced = false;
    DtmfEventTap tap;
    HeldPads heldPads;
    std::vector<std::shared_ptr<SenderBranch>> branches;
    std::vector<std::pair<GstElement *, gulong>> handlers;
    std::map<QString, MediaStreamPtr> remoteStreams;
    std::map<quint32, MediaStreamTrackPtr> remoteBySsrc;
    std::vector<MediaStreamTrackPtr> remoteTracks;
    struct Pending
    {
        std::function<bool()> done;
        std::function<void()> fail;
    };
    std::vector<Pending> pendingFailures;
    // Coroutines waiting for the end of gathering.
    std::vector<Completion<bool>> gatheringWaiters;
    QString lastLocalSetup;
    SdpType lastLocalType = SdpType::offer;
    bool haveLocal = false;

    // A received track whose m-line is over leaves the streams it came in: a later track of
    // the same stream is then the one the stream shows.
    void leaveRemoteStreams(const MediaStreamTrackPtr &track);

    // Fails `completion` with `fail` when the connection closes before it is done.
    template<typename T>
    void track(const Completion<T> &completion, std::function<void()> fail)
    {
        std::erase_if(pendingFailures, [](const Pending &p) { return p.done(); });
        pendingFailures.push_back({[completion] { return completion.isDone(); }, std::move(fail)});
    }

    // The offer of this side that awaits its answer, as webrtcbin holds it; empty without one.
    QString pendingLocalOffer() const;
    // Asks webrtcbin for a new offer or answer; completes with its SDP as the engine wrote it.
    Completion<QString> createDescription(SdpType type);
    // Emits "set-local-description" or "set-remote-description" with `description`, which it
    // frees; completes once webrtcbin has applied it.
    Completion<bool> applyDescription(const char *signal, GstWebRTCSessionDescription *description);
};

// Everything of the layer belongs to the Qt thread; GStreamer threads only post to it.
void assertOwnThread(const QObject *object);
QString sdpText(const GstWebRTCSessionDescription *description);
// A candidate line (without "a=") on 127.0.0.1 or ::1.
bool isLoopback(const QString &candidate);

} // namespace halvestra::webrtc
