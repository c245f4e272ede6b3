/*
 * Keeps one record per attached call and moves it between four roles as either side adds or drops
 * video. attach must come first: it installs the offer hook and the track handlers that the rest
 * relies on. request and accept, and end where a re-INVITE is needed, share offer, which sends it
 * and waits for its success; a successful start begins the picture watch. onOffer moves the same
 * roles when the peer changes its offer. A call can be detached during an await, so it is looked
 * up again by id afterwards.
 */
#include "features/phone/sip_video_sessions.h"

#include "features/phone/reoffer_outcome.h"
#include "platform/webrtc/video_media_session.h"
#include "platform/webrtc/webrtc_engine.h"
#include "runtime/async/signal_wait.h"
#include "runtime/async/sleep.h"
#include "runtime/async/unawaited.h"
#include "talvenet/event_manager/internal_events.h"
#include "talvenet/rtc_session/rtc_session.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTimer>

namespace halvestra {

namespace {

Q_LOGGING_CATEGORY(videoLog, "halvestra.phone.video")

QCoro::Task<void> nothingToWaitFor()
{
    co_return;
}

const QString kRemoteVideoLabel = QStringLiteral("halvestra-remote-video");

QVariantMap defaultOfferConstraints()
{
    return {{QStringLiteral("mandatory"), QVariantMap()},
            {QStringLiteral("optional"), QVariantList()}};
}

webrtc::VideoMediaSession *videoOf(const std::shared_ptr<talvenet::MediaSession> &media)
{
    return webrtc::VideoMediaSession::of(media.get());
}

// Video frames decoded so far over every inbound video stream of the report.
qint64 framesDecoded(const webrtc::RtcStatsReport &report)
{
    // Adds up rather than picking one stream, so two inbound video streams with 100 and 20 decoded
    // frames give 120; with no matching entry the sum is 0.
    qint64 sum = 0;
    for (const webrtc::RtcStats &entry : report) {
        if (entry.type != QLatin1String("inbound-rtp"))
            continue;
        const QString kind = entry.values.contains(QStringLiteral("kind"))
                                 ? entry.values.value(QStringLiteral("kind")).toString()
                                 : entry.values.value(QStringLiteral("mediaType")).toString();
        if (kind != QLatin1String("video"))
            continue;
        const QVariant frames = entry.values.value(QStringLiteral("framesDecoded"));
        bool number = false;
        const qint64 value = frames.toLongLong(&number);
        // A missing value fails the conversion, and a string such as "120" converts but is refused
        // by its type; both add nothing.
        if (number && frames.typeId() != QMetaType::QString)
            sum += value;
    }
    return sum;
}

} // namespace

// What is kept for one attached call. Handlers capture the call id and look the record up, because
// detach destroys it while they may still fire.
struct SipVideoSessions::VideoCall
{
    std::shared_ptr<talvenet::RTCSession> session;
    Role role = Role::none;
    std::shared_ptr<webrtc::MediaStream> localStream;
    std::shared_ptr<webrtc::MediaStream> remoteStream;
    std::unique_ptr<QTimer> pictureTimer;
    // Number of the running picture watch, or 0 when there is none; numbering starts at 1.
    quint64 watch = 0;
    qint64 lastFramesDecoded = 0;
    std::optional<bool> pictureSeen;
    talvenet::Listener listener;
    // Set once remote tracks are followed; watchTracks tests it so a second peer connection event
    // does not connect another handler.
    QMetaObject::Connection tracks;

    webrtc::VideoMediaSession *media() const { return videoOf(session->connection()); }
};

SipVideoSessions::SipVideoSessions(QObject *parent)
    : QObject(parent)
{}

SipVideoSessions::~SipVideoSessions()
{
    reset();
}

// The engine is not owned: m_media is a QPointer that turns null when the engine is destroyed,
// after which openCamera yields no camera.
void SipVideoSessions::setMediaEngine(webrtc::WebRtcEngine *engine)
{
    m_media = engine;
}

QVariantMap SipVideoSessions::cameraConstraints()
{
    const QVariantMap mandatory{{QStringLiteral("minWidth"), QStringLiteral("640")},
                                {QStringLiteral("minHeight"), QStringLiteral("480")},
                                {QStringLiteral("minFrameRate"), QStringLiteral("30")}};
    const QVariantMap video{{QStringLiteral("mandatory"), mandatory},
                            {QStringLiteral("facingMode"), QStringLiteral("user")},
                            {QStringLiteral("optional"), QVariantList()}};
    return {{QStringLiteral("audio"), false}, {QStringLiteral("video"), video}};
}

QVariantMap SipVideoSessions::audioOnlyOfferConstraints()
{
    const QVariantMap mandatory{{QStringLiteral("OfferToReceiveAudio"), true},
                                {QStringLiteral("OfferToReceiveVideo"), false}};
    return {{QStringLiteral("mandatory"), mandatory}, {QStringLiteral("optional"), QVariantList()}};
}

// Multiline matching lets ^ find each media line: "m=video 9 " counts as an offer, "m=video 0 "
// does not, and one non-zero line among several is enough. No SDP at all means no video.
bool SipVideoSessions::offersVideo(const std::optional<QString> &sdp)
{
    if (!sdp)
        return false;
    static const QRegularExpression videoLine(QStringLiteral("^m=video ([0-9]+) "),
                                              QRegularExpression::MultilineOption);
    QRegularExpressionMatchIterator lines = videoLine.globalMatch(*sdp);
    while (lines.hasNext())
        if (lines.next().captured(1) != QLatin1String("0"))
            return true;
    return false;
}

// The pointer is good only until the call is detached; code that awaits must call this again
// afterwards.
SipVideoSessions::VideoCall *SipVideoSessions::find(const QString &callId) const
{
    const auto found = m_calls.find(callId);
    return found == m_calls.end() ? nullptr : found->second.get();
}

bool SipVideoSessions::isAttached(const QString &callId) const
{
    return find(callId) != nullptr;
}

void SipVideoSessions::attach(const QString &callId,
                              const std::shared_ptr<talvenet::RTCSession> &session)
{
    if (!session)
        return;
    // Attaching an id again first lets go of the earlier call's hook, camera and handlers, so an
    // id has one record.
    detach(callId);
    auto call = std::make_unique<VideoCall>();
    call->session = session;
    const QPointer<SipVideoSessions> self(this);
    // The session awaits the hook before it answers, so a transceiver set inactive here is
    // answered inactive. Setting it also keeps the session from opening the camera itself.
    session->inDialogOfferHook = [self, callId](talvenet::MediaSession &media) {
        if (self)
            self->onOffer(callId, media);
        return nothingToWaitFor();
    };
    // The session answers a re-INVITE only once someone accepts it: every one is.
    session->on<talvenet::EventReInvite>(call->listener, [](const talvenet::EventReInvite &e) {
        if (e.callback)
            e.callback({});
    });
    VideoCall &stored = *call;
    m_calls[callId] = std::move(call);
    // Runs after the insertion because the track handlers look the call up by id.
    watchTracks(callId, stored);
}

void SipVideoSessions::watchTracks(const QString &callId, VideoCall &call)
{
    if (webrtc::VideoMediaSession *media = call.media()) {
        followTracks(callId, call, *media);
        return;
    }
    const QPointer<SipVideoSessions> self(this);
    call.session->on<talvenet::EventPeerConnection>(
        call.listener, [self, callId](const talvenet::EventPeerConnection &e) {
            VideoCall *found = self ? self->find(callId) : nullptr;
            webrtc::VideoMediaSession *media = videoOf(e.peerConnection);
            if (found && media && !found->tracks)
                self->followTracks(callId, *found, *media);
        });
}

// Records the stream of each arriving video track; audio tracks are passed over. A later video
// track replaces the stream recorded before.
void SipVideoSessions::followTracks(const QString &callId, VideoCall &call,
                                    webrtc::VideoMediaSession &media)
{
    call.tracks = media.onRemoteTrack(
        this, [this, callId](const webrtc::MediaStreamTrackPtr &track,
                             const std::vector<webrtc::MediaStreamPtr> &streams) {
            VideoCall *found = find(callId);
            if (!found || track->kind() != webrtc::MediaKind::video)
                return;
            if (!streams.empty()) {
                found->remoteStream = streams.front();
            } else {
                // A track without a stream still needs one for the views.
                auto made = std::make_shared<webrtc::MediaStream>(kRemoteVideoLabel);
                made->addTrack(track);
                found->remoteStream = made;
            }
            later(VideoStreamsChanged{callId});
        });
}

void SipVideoSessions::detach(const QString &callId)
{
    const auto found = m_calls.find(callId);
    if (found == m_calls.end())
        return;
    // The record leaves the map before it is released, so a find during the release no longer
    // returns it; it is destroyed at the end of this function.
    std::unique_ptr<VideoCall> call = std::move(found->second);
    m_calls.erase(found);
    call->session->inDialogOfferHook = nullptr;
    release(*call);
}

void SipVideoSessions::reset()
{
    while (!m_calls.empty())
        detach(m_calls.begin()->first);
}

void SipVideoSessions::release(VideoCall &call)
{
    // The call is ending: its role and transceivers stay as they are, nothing is reported.
    stopWatching(call);
    stopCamera(call);
    call.remoteStream.reset();
    disconnect(call.tracks);
}

// Compares the peer's offer with the role. Video offered while the role is none makes it
// peerPending, provided the video could be held; an offer without video in any other role ends
// video on this side. The remaining combinations, such as a refresh that keeps video, change
// nothing.
void SipVideoSessions::onOffer(const QString &callId, talvenet::MediaSession &media)
{
    VideoCall *call = find(callId);
    if (!call)
        return;
    webrtc::VideoMediaSession *video = webrtc::VideoMediaSession::of(&media);
    if (!video)
        return;
    const bool offered = offersVideo(video->remoteSdp());
    if (offered && call->role == Role::none) {
        // Nothing flows until this side accepts.
        if (!video->holdOfferedVideo())
            return;
        call->role = Role::peerPending;
        later(VideoOffered{callId});
    } else if (!offered && call->role != Role::none) {
        // The peer has taken video away.
        stopCamera(*call);
        stopWatching(*call);
        call->role = Role::none;
        call->remoteStream.reset();
        later(VideoWithdrawn{callId});
        later(VideoStreamsChanged{callId});
    }
}

// Opens the camera before touching the call, so a missing camera leaves role and media as they
// were. Each later failure with the call still attached goes through stopOwnVideo, which puts the
// role back to none so that a new request is possible.
QCoro::Task<VideoStartResult> SipVideoSessions::request(QString callId)
{
    const QPointer<SipVideoSessions> self(this);
    VideoCall *call = find(callId);
    webrtc::VideoMediaSession *media = call ? call->media() : nullptr;
    if (!media || call->role != Role::none)
        co_return VideoStartResult::failed;
    const std::shared_ptr<webrtc::MediaStream> camera = openCamera();
    if (!camera)
        co_return VideoStartResult::noCamera;
    call->localStream = camera;
    // Set before the await, so a second request meanwhile fails the role check and an offer with
    // video from the peer is not taken as a new one.
    call->role = Role::requester;
    try {
        media->addCamera(camera);
    } catch (const std::exception &error) {
        qCWarning(videoLog) << "camera not added to the call:" << error.what();
        stopOwnVideo(*call);
        co_return VideoStartResult::failed;
    }
    later(VideoStreamsChanged{callId});
    auto offering = offer(callId, std::nullopt);
    const bool offered = co_await std::move(offering);
    if (!self)
        co_return VideoStartResult::failed;
    // The call may have been detached, or attached anew, during the await; the old pointer must
    // not be used.
    call = find(callId);
    if (!call)
        co_return VideoStartResult::failed;
    if (!offered) {
        stopOwnVideo(*call);
        co_return VideoStartResult::failed;
    }
    watchPicture(callId, *call);
    co_return VideoStartResult::started;
}

// Needs a pending offer whose video is still there. Sends the camera's track on the video the peer
// offered, rather than adding video of its own as request does, then re-offers so that the peer
// learns of it.
QCoro::Task<VideoStartResult> SipVideoSessions::accept(QString callId)
{
    const QPointer<SipVideoSessions> self(this);
    VideoCall *call = find(callId);
    webrtc::VideoMediaSession *media = call ? call->media() : nullptr;
    if (!media || call->role != Role::peerPending || !media->hasOfferedVideo())
        co_return VideoStartResult::failed;
    const std::shared_ptr<webrtc::MediaStream> camera = openCamera();
    if (!camera)
        co_return VideoStartResult::noCamera;
    call->localStream = camera;
    call->role = Role::peer;
    try {
        media->sendOnOfferedVideo(camera->videoTracks().front());
    } catch (const std::exception &error) {
        qCWarning(videoLog) << "camera not added to the call:" << error.what();
        co_return VideoStartResult::failed;
    }
    later(VideoStreamsChanged{callId});
    auto offering = offer(callId, std::nullopt);
    const bool offered = co_await std::move(offering);
    if (!self)
        co_return VideoStartResult::failed;
    call = find(callId);
    // A failed acceptance leaves camera and role as they are: the controller ends the video.
    if (!call || !offered)
        co_return VideoStartResult::failed;
    watchPicture(callId, *call);
    co_return VideoStartResult::started;
}

// What happens depends on the role. A requester drops its video, returns to none and re-offers
// audio only; a peer stops sending, goes back to peerPending and re-offers; a call still
// peerPending stays so and sends no re-INVITE. accept can therefore run again after a peer has
// ended its video.
QCoro::Task<void> SipVideoSessions::end(QString callId)
{
    VideoCall *call = find(callId);
    if (!call || call->role == Role::none)
        co_return;
    std::optional<QVariantMap> constraints;
    bool reoffer = true;
    if (call->role == Role::requester) {
        stopOwnVideo(*call);
        // Later offers of the session itself (hold, resume, refresh) keep asking for audio.
        constraints = audioOnlyOfferConstraints();
        call->session->setOfferConstraints(*constraints);
    } else {
        reoffer = call->role == Role::peer;
        stopCamera(*call);
        if (webrtc::VideoMediaSession *media = call->media())
            media->stopSendingOfferedVideo();
        // The peer's offer stays pending, held inactive.
        call->role = Role::peerPending;
    }
    stopWatching(*call);
    call->remoteStream.reset();
    later(VideoStreamsChanged{callId});
    if (!reoffer)
        co_return;
    auto offering = offer(callId, constraints);
    co_await std::move(offering);
}

// Asks the session to re-offer until it agrees, then waits for the success callback. With 40
// attempts 200 ms apart, a session that keeps declining costs about 8 seconds; the wait after a
// sent offer is up to 10 seconds more.
QCoro::Task<bool> SipVideoSessions::offer(QString callId, std::optional<QVariantMap> constraints)
{
    const QPointer<SipVideoSessions> self(this);
    VideoCall *call = find(callId);
    if (!call)
        co_return false;
    const std::shared_ptr<talvenet::RTCSession> session = call->session;
    const QVariantMap offerConstraints = constraints.value_or(defaultOfferConstraints());
    // Offering with the default constraints clears the audio-only ones of an earlier end.
    if (!constraints)
        session->setOfferConstraints(offerConstraints);
    const auto outcome = std::make_shared<ReofferOutcome>();
    // The callback holds the outcome weakly: a success that comes after this coroutine has
    // finished finds nothing to signal.
    const std::weak_ptr<ReofferOutcome> weakOutcome = outcome;
    const talvenet::ResponseCallback done = [weakOutcome](const auto &) {
        if (const auto held = weakOutcome.lock())
            held->succeed();
    };
    talvenet::ReOfferOptions options;
    std::optional<QCoro::Task<bool>> pause;
    bool sent = false;
    for (int attempt = 0; attempt < kOfferAttempts && !sent; ++attempt) {
        options = talvenet::ReOfferOptions();
        // No video in the media asked for keeps the session's own video upgrade out: this is a
        // plain re-INVITE of the transceivers as they stand.
        options.mediaConstraints =
            QVariantMap{{QStringLiteral("audio"), true}, {QStringLiteral("video"), false}};
        options.rtcOfferConstraints = offerConstraints;
        sent = session->renegotiate(options, done);
        if (sent)
            break;
        if (session->isEnded())
            co_return false;
        pause.emplace(sleepFor(kOfferRetry));
        co_await std::move(*pause);
        pause.reset();
        if (!self)
            co_return false;
    }
    if (!sent)
        co_return false;
    // The callback may already have run by now; waiting for its signal then would last until the
    // timeout.
    if (!outcome->isDone()) {
        auto waiting = waitForSignal(outcome.get(), &ReofferOutcome::succeeded, kOfferWait);
        co_await std::move(waiting);
    }
    co_return self && outcome->isDone();
}

// Every failure gives null: no engine, an exception from getUserMedia, or a stream without a video
// track, which is stopped first so that it does not stay open. Callers report null as noCamera and
// otherwise rely on at least one video track.
std::shared_ptr<webrtc::MediaStream> SipVideoSessions::openCamera()
{
    if (!m_media)
        return nullptr;
    std::shared_ptr<webrtc::MediaStream> stream;
    try {
        stream = m_media->getUserMedia(cameraConstraints());
    } catch (const std::exception &error) {
        qCInfo(videoLog) << "camera not opened:" << error.what();
        return nullptr;
    }
    if (stream && stream->videoTracks().empty()) {
        stream->stop();
        return nullptr;
    }
    return stream;
}

// Undoes the video of the requester role, for a failed request and for end. It sends no re-INVITE
// itself; end does that afterwards.
void SipVideoSessions::stopOwnVideo(VideoCall &call)
{
    // Stopped video goes out with port 0: the peer reads it as withdrawn.
    if (webrtc::VideoMediaSession *media = call.media())
        media->stopVideo();
    stopCamera(call);
    call.role = Role::none;
}

// The stream is taken out of the call before it is stopped, and a call without one is left alone,
// so repeated calls do nothing.
void SipVideoSessions::stopCamera(VideoCall &call)
{
    const std::shared_ptr<webrtc::MediaStream> stream = std::move(call.localStream);
    call.localStream.reset();
    if (stream)
        stream->stop();
}

// Starts a fresh watch every time: the old timer goes, and the new number makes reads begun under
// the old one drop out in checkPicture. The first check comes one period, 2 seconds, after the
// start.
void SipVideoSessions::watchPicture(const QString &callId, VideoCall &call)
{
    stopWatching(call);
    const quint64 watch = ++m_watches;
    call.watch = watch;
    call.pictureTimer = std::make_unique<QTimer>();
    call.pictureTimer->setInterval(kPicturePeriod);
    connect(call.pictureTimer.get(), &QTimer::timeout, this,
            [this, callId, watch] { unawaited(checkPicture(callId, watch), ignoreTaskError); });
    call.pictureTimer->start();
}

// Setting the number to 0 matters as much as dropping the timer: a read still under way then no
// longer matches.
void SipVideoSessions::stopWatching(VideoCall &call)
{
    call.pictureTimer.reset();
    call.watch = 0;
    call.lastFramesDecoded = 0;
    call.pictureSeen.reset();
}

// One tick: reads the statistics and reports only a change of the picture state. Starting from 0,
// totals of 60, 62 and 120 grow by 60, 2 and 58 and give true, false and true. A read that fails
// skips the tick and keeps the last total.
QCoro::Task<void> SipVideoSessions::checkPicture(QString callId, quint64 watch)
{
    const QPointer<SipVideoSessions> self(this);
    VideoCall *call = find(callId);
    if (!call || call->watch != watch)
        co_return;
    // The read holds nothing of the call: the connection answers the read itself, so holding
    // the call here would keep call and read alive for each other once the call has gone.
    const std::weak_ptr<talvenet::MediaSession> connection = call->session->connection();
    webrtc::VideoMediaSession *media = call->media();
    if (!media)
        co_return;
    auto reading = media->stats();
    webrtc::RtcStatsReport report;
    try {
        report = co_await std::move(reading);
    } catch (const std::exception &error) {
        qCDebug(videoLog) << "statistics not read:" << error.what();
        co_return;
    }
    if (!self)
        co_return;
    call = find(callId);
    // An answer that comes after the call, its watch or its connection went changes nothing.
    if (!call || call->watch != watch || connection.expired() ||
        call->session->connection() != connection.lock())
        co_return;
    const qint64 sum = framesDecoded(report);
    const bool visible = sum - call->lastFramesDecoded > kVisibleFrames;
    call->lastFramesDecoded = sum;
    // An empty pictureSeen equals neither value, so the first result of a watch is reported
    // whichever it is.
    if (call->pictureSeen == visible)
        co_return;
    call->pictureSeen = visible;
    later(VideoRemotePicture{callId, visible});
}

// Nothing when the call has neither stream; otherwise either member may be null, for instance the
// remote one before the peer's video arrives.
std::optional<VideoStreams> SipVideoSessions::streams(const QString &callId) const
{
    const VideoCall *call = find(callId);
    if (!call || (!call->localStream && !call->remoteStream))
        return std::nullopt;
    return VideoStreams{call->localStream, call->remoteStream};
}

// A failed send is only logged, so the caller does not learn of it.
void SipVideoSessions::sendSignal(const QString &callId, const VideoSignal &signal)
{
    const VideoCall *call = find(callId);
    if (!call)
        return;
    talvenet::DialogRequestOptions options;
    options.extraHeaders = {"Content-Type: text/plain"};
    options.body = signal.encode().toStdString();
    try {
        call->session->sendRequest(talvenet::SipMethod::MESSAGE, options);
    } catch (const std::exception &error) {
        qCDebug(videoLog) << "video signal not sent:" << error.what();
    }
}

void SipVideoSessions::receiveMessage(const QString &callId, const QString &body)
{
    const std::optional<VideoSignal> signal = VideoSignal::decode(body);
    if (!signal || !isAttached(callId))
        return;
    later(VideoSignalReceived{callId, *signal});
}

QCoro::Task<void> SipVideoSessions::switchCamera(QString callId)
{
    const VideoCall *call = find(callId);
    if (!call || !call->localStream || call->localStream->videoTracks().empty() || !m_media)
        co_return;
    try {
        m_media->switchCamera(call->localStream->videoTracks().front());
    } catch (const std::exception &error) {
        qCDebug(videoLog) << "camera not switched:" << error.what();
    }
}

// Enables or disables the tracks without stopping the camera: stream, role and negotiation stay,
// so turning it on again needs no re-offer.
void SipVideoSessions::setCameraOn(const QString &callId, bool on)
{
    const VideoCall *call = find(callId);
    if (!call || !call->localStream)
        return;
    for (const webrtc::MediaStreamTrackPtr &track : call->localStream->videoTracks())
        track->setEnabled(on);
}

// Queues the event for the event loop, so a listener does not run inside the method that caused it
// and sees that method's state changes complete. The closure holds its own copy of the event, and
// the queued call is dropped if this object is destroyed first.
void SipVideoSessions::later(VideoEngineEvent event)
{
    const QPointer<VideoEvents> events(&m_events);
    QMetaObject::invokeMethod(
        this,
        [events, event] {
            if (events)
                events->send(event);
        },
        Qt::QueuedConnection);
}

} // namespace halvestra
