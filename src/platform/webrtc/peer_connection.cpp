/*
 * Builds one webrtcbin pipeline per connection, mirrors its states into Qt signals and takes
 * everything down again. webrtcbin's signals and the bus messages arrive on GStreamer's threads;
 * there they are reduced to copied text, numbers or owned references and posted through the
 * anchor, and the handlers do their work on the Qt thread. The state handlers carry no value with
 * them: they read webrtcbin's property when they run and emit only on a change. Construction
 * connects every handler before the pipeline plays. Destruction goes the other way: close(), then
 * the anchor is detached, then the handlers and elements go.
 */
#include "platform/webrtc/peer_connection.h"

#include "platform/webrtc/peer_connection_private.h"
#include "platform/webrtc/voice_processing.h"

#include <QCoreApplication>
#include <QThread>
#include <QUuid>

#include <algorithm>

Q_LOGGING_CATEGORY(lcWebRtc, "halvestra.webrtc")

namespace halvestra::webrtc {

namespace {

// A policy without a case of its own falls back to max-compat, so a value added to the enum
// compiles here without a mapping.
GstWebRTCBundlePolicy bundlePolicyOf(BundlePolicy policy)
{
    switch (policy) {
    case BundlePolicy::maxBundle:
        return GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE;
    case BundlePolicy::balanced:
        return GST_WEBRTC_BUNDLE_POLICY_BALANCED;
    default:
        return GST_WEBRTC_BUNDLE_POLICY_MAX_COMPAT;
    }
}

// The first STUN server and every TURN server of the configuration.
void setIceServers(GstElement *webrtc, const QList<IceServer> &servers)
{
    // webrtcbin has a single stun-server property, so the first usable STUN URL wins, while TURN
    // servers are added one by one. With two STUN URLs and one TURN URL, the first is set, the
    // second goes on to the TURN test, and the third is added.
    bool stunSet = false;
    for (const IceServer &server : servers) {
        for (const QString &url : server.urls) {
            const QString stun = stunServerUri(url);
            if (!stun.isEmpty() && !stunSet) {
                g_object_set(webrtc, "stun-server", stun.toUtf8().constData(), nullptr);
                stunSet = true;
                continue;
            }
            const QString turn = turnServerUri(url, server.username, server.credential);
            if (!turn.isEmpty()) {
                // The action signal answers through its last argument. A refused server is logged
                // and the rest are still tried; the log shows the configured URL, not the built
                // URI, which is made with the username and credential.
                gboolean added = FALSE;
                g_signal_emit_by_name(webrtc, "add-turn-server", turn.toUtf8().constData(), &added);
                if (!added)
                    qCWarning(lcWebRtc) << "TURN server refused:" << url;
            }
        }
    }
}

void configureIceAgent(GstElement *webrtc, bool loopbackOnly)
{
    GstRef<GstWebRTCICE> ice;
    // g_object_get hands over a reference of its own, which the GstRef gives back on leaving the
    // function.
    g_object_get(webrtc, "ice-agent", ice.out(), nullptr);
    if (!ice)
        return;
    // Once the ICE agent is given a local address it gathers host candidates from that address
    // alone instead of from all network interfaces.
    if (loopbackOnly) {
        gboolean added = FALSE;
        g_signal_emit_by_name(ice.get(), "add-local-ip-address", "127.0.0.1", &added);
    }
    // UPnP port mapping holds back every candidate and the end of gathering for its discovery
    // time-out; calls reach their peers through the PBX's STUN and TURN servers.
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(ice.get()), "agent")) {
        // Only an ICE object that exposes its agent can be adjusted; one without the property
        // keeps its own behaviour.
        GstRef<GObject> agent;
        g_object_get(ice.get(), "agent", agent.out(), nullptr);
        if (agent)
            g_object_set(agent.get(), "upnp", FALSE, nullptr);
    }
}

} // namespace

void assertOwnThread(const QObject *object)
{
    Q_ASSERT_X(QThread::currentThread() == object->thread(), "webrtc",
               "the media layer is used from a thread other than its own");
    // Q_ASSERT_X does not evaluate its condition in release builds, so there the thread check is
    // gone and the parameter would count as unused.
    Q_UNUSED(object);
}

// The tap is built from the anchor, so the anchor has to be declared before it in the struct:
// members are initialised in declaration order, whatever the order of this list.
PeerConnection::Private::Private(PeerConnection *pc)
    : owner(pc)
    , anchor(std::make_shared<LoopAnchor>(pc))
    , tap(pc, anchor)
{}

// Nothing here tells which streams hold the track, so it is taken out of every known one. A null
// track is ignored.
void PeerConnection::Private::leaveRemoteStreams(const MediaStreamTrackPtr &track)
{
    if (!track)
        return;
    for (auto &[id, stream] : remoteStreams)
        stream->removeTrack(track);
}

PeerConnection::PeerConnection(const PeerConnectionConfig &config, QObject *parent)
    : PeerConnection(config, Options{}, parent)
{}

PeerConnection::PeerConnection(const PeerConnectionConfig &config, Options options, QObject *parent)
    : QObject(parent)
    , m_config(config)
    , m_options(std::move(options))
    , d(std::make_unique<Private>(this))
{
    // No element can be made before GStreamer is initialised, so this precedes every factory call
    // below.
    ensureGstInitialized();
    // Queued signal connections copy their arguments through the meta-type system, which needs
    // these two types registered.
    qRegisterMetaType<IceCandidate>();
    qRegisterMetaType<TrackEvent>();

    d->pipeline = GstRef<GstElement>::adopt(gst_pipeline_new(nullptr));
    // A borrowed pointer: once added, the element belongs to the pipeline, and it must not be used
    // after the pipeline is released.
    d->webrtc = gst_element_factory_make("webrtcbin", nullptr);
    if (!d->webrtc)
        throw WebRtcError("the GStreamer element webrtcbin is missing");
    gst_bin_add(GST_BIN(d->pipeline.get()), d->webrtc);
    // The random part keeps the probe names of several connections apart, as the capture side
    // picks its probe by the name from echoProbeName().
    d->echoProbe = GstRef<GstElement>::adopt(makeEchoProbe(
        QStringLiteral("echo-") + QUuid::createUuid().toString(QUuid::WithoutBraces)));

    // The latency property is unsigned, so negative settings are raised to 0 first; -5 converted
    // directly would ask for 4294967291 ms.
    g_object_set(d->webrtc, "bundle-policy", bundlePolicyOf(config.bundlePolicy),
                 "ice-transport-policy",
                 config.iceTransportPolicy == IceTransportPolicy::relay
                     ? GST_WEBRTC_ICE_TRANSPORT_POLICY_RELAY
                     : GST_WEBRTC_ICE_TRANSPORT_POLICY_ALL,
                 "latency", guint(std::max(0, m_options.receiveLatencyMs)), nullptr);
    setIceServers(d->webrtc, config.iceServers);
    configureIceAgent(d->webrtc, config.loopbackOnly);
    // Signal handlers, tap and bus handler are all in place before the pipeline is set to playing,
    // so nothing reported during start-up is missed.
    connectWebrtcSignals();
    d->tap.attach(d->webrtc);

    m_gatheringCap.setSingleShot(true);
    // An unfinished gathering is declared complete when the cap runs out, so one slow server
    // cannot hold up a call. In any other state the time-out does nothing.
    connect(&m_gatheringCap, &QTimer::timeout, this, [this] {
        if (m_gathering == IceGatheringState::gathering) {
            qCInfo(lcWebRtc) << "ICE gathering cut short after" << m_config.gatheringTimeout.count()
                             << "ms";
            setGathering(IceGatheringState::complete);
        }
    });
    watchBus();

    // Only an outright failure counts; a state change that is still going on asynchronously is
    // accepted and completes later.
    if (gst_element_set_state(d->pipeline.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        throw WebRtcError("the media pipeline cannot start");
}

void PeerConnection::connectWebrtcSignals()
{
    // Each handler is recorded with its element so that the destructor can disconnect it. The
    // handlers get the raw Private pointer, which therefore has to outlive them.
    auto connectSignal = [this](GstElement *element, const char *name, GCallback callback) {
        d->handlers.emplace_back(element, g_signal_connect(element, name, callback, d.get()));
    };
    connectSignal(d->webrtc, "on-ice-candidate",
                  G_CALLBACK(+[](GstElement *, guint mline, gchar *candidate, gpointer data) {
                      auto *p = static_cast<Private *>(data);
                      // The candidate string belongs to the signal emission and is gone when the
                      // callback returns, so it is copied before anything is posted.
                      const QString text = QString::fromUtf8(candidate);
                      PeerConnection *pc = p->owner;
                      p->anchor->post([pc, mline, text] { pc->onCandidate(int(mline), text); });
                  }));
    // A GLib callback has one data pointer, and a pointer to a member function does not fit into
    // it. The heap-allocated Binding carries both values, and the closure's destroy function
    // deletes it when the handler is disconnected or the element dies.
    auto notify = [this](const char *name, void (PeerConnection::*method)()) {
        struct Binding
        {
            Private *d;
            void (PeerConnection::*method)();
        };
        auto *binding = new Binding{d.get(), method};
        d->handlers.emplace_back(
            d->webrtc,
            g_signal_connect_data(
                d->webrtc, name, G_CALLBACK(+[](GstElement *, GParamSpec *, gpointer data) {
                    auto *b = static_cast<Binding *>(data);
                    PeerConnection *pc = b->d->owner;
                    auto method = b->method;
                    b->d->anchor->post([pc, method] { (pc->*method)(); });
                }),
                binding, [](gpointer data, GClosure *) { delete static_cast<Binding *>(data); },
                GConnectFlags(0)));
    };
    notify("notify::ice-gathering-state", &PeerConnection::onGatheringState);
    notify("notify::ice-connection-state", &PeerConnection::onIceState);
    notify("notify::connection-state", &PeerConnection::onConnectionState);
    notify("notify::signaling-state", &PeerConnection::onSignalingState);
    connectSignal(d->webrtc, "pad-added", G_CALLBACK(+[](GstElement *, GstPad *pad, gpointer data) {
                      // pad-added is raised for webrtcbin's sink pads as well, but only source
                      // pads bring received media.
                      if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC)
                          return;
                      auto *p = static_cast<Private *>(data);
                      // Hold the stream until the Qt thread has linked a decoder behind the pad.
                      if (!p->heldPads.hold(pad))
                          return; // closing: nothing is received any more
                      PeerConnection *pc = p->owner;
                      // Released also when the work is dropped unrun.
                      p->anchor->post(
                          [pc, ref = GstRef<GstPad>::share(pad)] { pc->onPadAdded(ref.get()); });
                  }));
}

void PeerConnection::watchBus()
{
    // Errors and warnings of any element arrive on streaming threads; only their text crosses.
    const auto bus = GstRef<GstBus>::adopt(gst_pipeline_get_bus(GST_PIPELINE(d->pipeline.get())));
    // A sync handler runs on whichever thread posts the message, so no GLib main loop is needed to
    // see errors.
    gst_bus_set_sync_handler(
        bus.get(),
        [](GstBus *, GstMessage *received, gpointer data) -> GstBusSyncReply {
            const auto message = GstRef<GstMessage>::adopt(received); // dropped here
            const GstMessageType type = GST_MESSAGE_TYPE(received);
            auto *p = static_cast<Private *>(data);
            if (type == GST_MESSAGE_LATENCY) {
                // A receiver added to the playing pipeline: every sink, and the echo probe,
                // learns the latency again.
                p->anchor->post([p] { gst_bin_recalculate_latency(GST_BIN(p->pipeline.get())); });
            } else if (type == GST_MESSAGE_ERROR || type == GST_MESSAGE_WARNING) {
                // The parse functions allocate both the error and the debug string; each is
                // released below once the text has been copied.
                GError *error = nullptr;
                gchar *debug = nullptr;
                if (type == GST_MESSAGE_ERROR)
                    gst_message_parse_error(received, &error, &debug);
                else
                    gst_message_parse_warning(received, &error, &debug);
                const QString text = QString::fromUtf8(GST_OBJECT_NAME(GST_MESSAGE_SRC(received))) +
                                     QStringLiteral(": ") +
                                     QString::fromUtf8(error ? error->message : "");
                g_clear_error(&error);
                g_free(debug);
                PeerConnection *pc = p->owner;
                // A warning is only logged. An error also reaches the application through
                // mediaError(), but the connection is not closed here.
                const bool fatal = type == GST_MESSAGE_ERROR;
                p->anchor->post([pc, text, fatal] {
                    qCWarning(lcWebRtc) << text;
                    if (fatal)
                        Q_EMIT pc->mediaError(text);
                });
            }
            // Dropping every message keeps the bus queue from growing.
            return GST_BUS_DROP;
        },
        d.get(), nullptr);
}

PeerConnection::~PeerConnection()
{
    close();
    // Detached before the pipeline is stopped, because streaming threads may still post work that
    // carries the raw pointer to this object.
    d->anchor->detach();
    gst_element_set_state(d->pipeline.get(), GST_STATE_NULL);
    for (auto &[element, id] : d->handlers) {
        // GLib complains when asked to disconnect an id that is no longer connected, hence the
        // check.
        if (g_signal_handler_is_connected(element, id))
            g_signal_handler_disconnect(element, id);
    }
    d->tap.detach();
    for (auto &t : m_transceivers) {
        if (t->m_sender && t->m_sender->m_branch)
            t->m_sender->m_branch->detachTrack();
    }
    // The transceivers hold references to webrtcbin's own objects, so they are released ahead of
    // the pipeline that contains it.
    m_transceivers.clear();
    d->branches.clear();
    d->pipeline.reset();
    d->echoProbe.reset();
}

QString PeerConnection::echoProbeName() const
{
    return d->echoProbe ? QString::fromUtf8(GST_OBJECT_NAME(d->echoProbe.get())) : QString();
}

void PeerConnection::close()
{
    assertOwnThread(this);
    if (m_closed)
        return;
    // Set before anything else, so that handlers already posted return at once and a slot that
    // calls close() again stops at the check above.
    m_closed = true;
    m_gatheringCap.stop();
    // With the cap timer stopped, nothing would complete gathering any more, so its waiters are
    // let go now.
    releaseGatheringWaiters();
    for (auto &t : m_transceivers) {
        if (t->m_sender && t->m_sender->m_branch) {
            t->m_sender->m_branch->flowing = false;
            t->m_sender->m_branch->detachTrack();
        }
    }
    for (const auto &track : d->remoteTracks)
        track->stop();
    // Going to NULL waits for the streaming threads, and one of them may be held at such a pad, so
    // the pads are released first.
    d->heldPads.releaseAll();
    // The list is moved out and cleared, so no failure can be run twice.
    auto failures = std::move(d->pendingFailures);
    d->pendingFailures.clear();
    // The application object is the receiver because calls queued to this object would be
    // discarded with it, and the waiting coroutines would never wake.
    for (auto &pending : failures) {
        // Waiting coroutines resume later, never inside close() or the destructor.
        QMetaObject::invokeMethod(QCoreApplication::instance(), pending.fail, Qt::QueuedConnection);
    }
    if (gst_element_set_state(d->pipeline.get(), GST_STATE_NULL) != GST_STATE_CHANGE_FAILURE) {
        // The posted handlers ignore webrtcbin from now on, so the closed states are set and
        // announced here, each only if it was not closed already.
        const bool changed = m_signaling != SignalingState::closed;
        m_signaling = SignalingState::closed;
        if (changed)
            Q_EMIT signalingStateChanged(m_signaling);
        if (m_ice != IceConnectionState::closed) {
            m_ice = IceConnectionState::closed;
            Q_EMIT iceConnectionStateChanged(m_ice);
        }
        if (m_connection != PeerConnectionState::closed) {
            m_connection = PeerConnectionState::closed;
            Q_EMIT connectionStateChanged(m_connection);
        }
    }
}

// --- states ----------------------------------------------------------------------------------

void PeerConnection::onIceState()
{
    // A call posted before close() may run after it and must not overwrite the closed state.
    if (m_closed)
        return;
    GstWebRTCICEConnectionState state = GST_WEBRTC_ICE_CONNECTION_STATE_NEW;
    g_object_get(d->webrtc, "ice-connection-state", &state, nullptr);
    IceConnectionState mapped = IceConnectionState::newState;
    switch (state) {
    case GST_WEBRTC_ICE_CONNECTION_STATE_CHECKING:
        mapped = IceConnectionState::checking;
        break;
    case GST_WEBRTC_ICE_CONNECTION_STATE_CONNECTED:
        mapped = IceConnectionState::connected;
        break;
    case GST_WEBRTC_ICE_CONNECTION_STATE_COMPLETED:
        mapped = IceConnectionState::completed;
        break;
    case GST_WEBRTC_ICE_CONNECTION_STATE_FAILED:
        mapped = IceConnectionState::failed;
        break;
    case GST_WEBRTC_ICE_CONNECTION_STATE_DISCONNECTED:
        mapped = IceConnectionState::disconnected;
        break;
    case GST_WEBRTC_ICE_CONNECTION_STATE_CLOSED:
        mapped = IceConnectionState::closed;
        break;
    default:
        break;
    }
    // Several notifications may be queued before the first one runs. If checking and connected
    // follow each other quickly, both calls read connected: the first emits it and the second
    // finds nothing new.
    if (mapped != m_ice) {
        m_ice = mapped;
        Q_EMIT iceConnectionStateChanged(mapped);
    }
}

// This state combines ICE with the DTLS handshake, so it can still be connecting when the ICE
// state is already connected.
void PeerConnection::onConnectionState()
{
    if (m_closed)
        return;
    GstWebRTCPeerConnectionState state = GST_WEBRTC_PEER_CONNECTION_STATE_NEW;
    g_object_get(d->webrtc, "connection-state", &state, nullptr);
    PeerConnectionState mapped = PeerConnectionState::newState;
    switch (state) {
    case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTING:
        mapped = PeerConnectionState::connecting;
        break;
    case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED:
        mapped = PeerConnectionState::connected;
        break;
    case GST_WEBRTC_PEER_CONNECTION_STATE_DISCONNECTED:
        mapped = PeerConnectionState::disconnected;
        break;
    case GST_WEBRTC_PEER_CONNECTION_STATE_FAILED:
        mapped = PeerConnectionState::failed;
        break;
    case GST_WEBRTC_PEER_CONNECTION_STATE_CLOSED:
        mapped = PeerConnectionState::closed;
        break;
    default:
        break;
    }
    if (mapped != m_connection) {
        m_connection = mapped;
        Q_EMIT connectionStateChanged(mapped);
    }
}

// Besides the posted notification, setLocalDescription() and setRemoteDescription() call this
// directly, so the state is current before they finish; the notification that follows then finds
// no difference.
void PeerConnection::onSignalingState()
{
    if (m_closed)
        return;
    GstWebRTCSignalingState state = GST_WEBRTC_SIGNALING_STATE_STABLE;
    g_object_get(d->webrtc, "signaling-state", &state, nullptr);
    SignalingState mapped = SignalingState::stable;
    switch (state) {
    case GST_WEBRTC_SIGNALING_STATE_HAVE_LOCAL_OFFER:
        mapped = SignalingState::haveLocalOffer;
        break;
    case GST_WEBRTC_SIGNALING_STATE_HAVE_REMOTE_OFFER:
        mapped = SignalingState::haveRemoteOffer;
        break;
    case GST_WEBRTC_SIGNALING_STATE_HAVE_LOCAL_PRANSWER:
        mapped = SignalingState::haveLocalPranswer;
        break;
    case GST_WEBRTC_SIGNALING_STATE_HAVE_REMOTE_PRANSWER:
        mapped = SignalingState::haveRemotePranswer;
        break;
    case GST_WEBRTC_SIGNALING_STATE_CLOSED:
        mapped = SignalingState::closed;
        break;
    default:
        break;
    }
    if (mapped != m_signaling) {
        m_signaling = mapped;
        Q_EMIT signalingStateChanged(mapped);
    }
}

} // namespace halvestra::webrtc
