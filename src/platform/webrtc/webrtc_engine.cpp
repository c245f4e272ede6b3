/*
 * Finds capture and playback devices, opens microphones and cameras as local tracks, and creates
 * peer connections from the engine's settings. A media request passes through the constraints to a
 * source element, either a real device or a generated test signal, which the track factory turns
 * into a track. Device ids tie the parts together: enumeration reports them, the settings choose
 * by them, and a camera track's label holds one so that switching can find the next camera.
 */
#include "platform/webrtc/webrtc_engine.h"

#include "platform/webrtc/gst_support.h"
#include "platform/webrtc/track_private.h"

#include <QUuid>

#include <gst/gst.h>

#include <vector>

namespace halvestra::webrtc {

namespace {

const char *kindFilter(const QString &kind)
{
    if (kind == QLatin1String("audioinput"))
        return "Audio/Source";
    if (kind == QLatin1String("audiooutput"))
        return "Audio/Sink";
    // Every kind other than the two audio ones is treated as a camera.
    return "Video/Source";
}

QString deviceIdOf(GstDevice *device)
{
    QString id;
    if (GstStructure *props = gst_device_get_properties(device)) {
        // The first key with a string value wins, so the order decides which id a device gets.
        // Changing it would change the ids and stop saved ones from matching.
        for (const char *key : {"node.name", "device.name", "api.v4l2.path", "device.path"}) {
            if (const gchar *value = gst_structure_get_string(props, key)) {
                id = QString::fromUtf8(value);
                break;
            }
        }
        // The properties are a copy that belongs to this function.
        gst_structure_free(props);
    }
    // PulseAudio's devices carry their server-side name only as a property of the device; their
    // display names repeat (every null sink is "Null Output").
    if (id.isEmpty() && g_object_class_find_property(G_OBJECT_GET_CLASS(device), "internal-name")) {
        gchar *name = nullptr;
        g_object_get(device, "internal-name", &name, nullptr);
        id = QString::fromUtf8(name);
        g_free(name);
    }
    if (id.isEmpty()) {
        // Last resort: display names may repeat, and elementForDevice() then takes the first
        // device that matches.
        gchar *name = gst_device_get_display_name(device);
        id = QString::fromUtf8(name);
        g_free(name);
    }
    return id;
}

// The devices of one kind.
std::vector<GstRef<GstDevice>> devicesOf(const QString &kind)
{
    // The monitor is never started, so asking for its devices probes the system at that moment;
    // each call sees the current hardware and pays for a new probe.
    const auto monitor = GstRef<GstDeviceMonitor>::adopt(gst_device_monitor_new());
    gst_device_monitor_add_filter(monitor.get(), kindFilter(kind), nullptr);
    GList *list = gst_device_monitor_get_devices(monitor.get());
    std::vector<GstRef<GstDevice>> devices;
    for (GList *it = list; it; it = it->next)
        devices.push_back(GstRef<GstDevice>::adopt(GST_DEVICE(it->data)));
    g_list_free(list); // the references went to `devices`
    return devices;
}

GstElement *elementForDevice(const QString &kind, const QString &wantedId)
{
    // An empty id takes the first device listed. A wanted id that is absent gives null instead of
    // another device, and the caller decides what follows.
    for (const GstRef<GstDevice> &device : devicesOf(kind)) {
        if (wantedId.isEmpty() || deviceIdOf(device.get()) == wantedId)
            return gst_device_create_element(device.get(), nullptr);
    }
    return nullptr;
}

bool wants(const QVariant &value)
{
    // A missing or null constraint means no, a bool speaks for itself, and other values count as a
    // request.
    if (!value.isValid() || value.isNull())
        return false;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    return true; // a constraints map
}

int constraintNumber(const QVariantMap &video, const char *name, int fallback)
{
    const QVariantMap mandatory = video.value(QStringLiteral("mandatory")).toMap();
    bool ok = false;
    // Going through a string accepts both the number 640 and the text "640". Zero, negative
    // numbers and unreadable text give the fallback.
    const int value = mandatory.value(QString::fromLatin1(name)).toString().toInt(&ok);
    return ok && value > 0 ? value : fallback;
}

} // namespace

WebRtcEngine::WebRtcEngine(QObject *parent)
    : QObject(parent)
{
    // GStreamer has to be initialised before the device and element calls in the other methods.
    ensureGstInitialized();
}

WebRtcEngine::~WebRtcEngine() = default;

void WebRtcEngine::initialize(const QVariantMap &options)
{
    ensureGstInitialized();
    const QStringList mask = options.value(QStringLiteral("networkIgnoreMask")).toStringList();
    // A missing or empty mask leaves loopback ignored; a mask that lists other adapter types
    // without this one turns that off.
    m_ignoreLoopback = mask.isEmpty() || mask.contains(QStringLiteral("adapterTypeLoopback"));
}

QStringList WebRtcEngine::requiredElements(bool video)
{
    QStringList names{QStringLiteral("webrtcbin"),    QStringLiteral("nicesrc"),
                      QStringLiteral("dtlssrtpenc"),  QStringLiteral("srtpenc"),
                      QStringLiteral("appsrc"),       QStringLiteral("appsink"),
                      QStringLiteral("opusenc"),      QStringLiteral("opusdec"),
                      QStringLiteral("rtpopuspay"),   QStringLiteral("rtpopusdepay"),
                      QStringLiteral("rtpdtmfsrc"),   QStringLiteral("rtpdtmfmux"),
                      QStringLiteral("audioconvert"), QStringLiteral("audioresample"),
                      QStringLiteral("volume"),       QStringLiteral("queue")};
    // Video elements are asked for separately, so a machine without them can still pass the audio
    // check.
    if (video) {
        names << QStringLiteral("vp8enc") << QStringLiteral("vp8dec") << QStringLiteral("rtpvp8pay")
              << QStringLiteral("rtpvp8depay") << QStringLiteral("videoconvert")
              << QStringLiteral("videoscale") << QStringLiteral("videorate")
              << QStringLiteral("valve") << QStringLiteral("tee");
    }
    return names;
}

QStringList WebRtcEngine::missingElements(bool video)
{
    // The namespace is spelled out because the member of the same name hides the free function.
    return webrtc::missingElements(requiredElements(video));
}

QList<MediaDevice> WebRtcEngine::enumerateDevices() const
{
    QList<MediaDevice> out;
    for (const QString &kind : {QStringLiteral("audioinput"), QStringLiteral("audiooutput"),
                                QStringLiteral("videoinput")}) {
        for (const GstRef<GstDevice> &device : devicesOf(kind)) {
            gchar *name = gst_device_get_display_name(device.get());
            // The id comes from the same function that elementForDevice() compares with, so an id
            // reported here can be stored in the settings and used to open the device.
            out.append(MediaDevice{deviceIdOf(device.get()), QString::fromUtf8(name), kind});
            g_free(name);
        }
    }
    return out;
}

MediaStreamTrackPtr WebRtcEngine::openAudio(const VoiceProcessing &voice)
{
    GstElement *source = nullptr;
    QString label;
    if (!m_settings.testAudioInput) {
        source = elementForDevice(QStringLiteral("audioinput"), m_settings.audioInputId);
        label = m_settings.audioInputId.isEmpty() ? QStringLiteral("Default microphone")
                                                  : m_settings.audioInputId;
    }
    // Reached with no source when the test input is chosen or the device was not found. In the
    // second case the tone steps in only if the settings allow it; otherwise the request fails
    // below.
    if (!source && (m_settings.testAudioInput || m_settings.testSourcesWhenNoDevice)) {
        source = gst_element_factory_make("audiotestsrc", nullptr);
        // A live source produces buffers at clock pace, as a microphone does, instead of as fast
        // as the pipeline can take them.
        if (source)
            g_object_set(source, "is-live", TRUE, "freq", m_settings.testToneHz, "volume", 0.3,
                         "samplesperbuffer", 480, nullptr);
        label = QStringLiteral("Test tone");
    }
    if (!source)
        throw WebRtcError("NotFoundError: no microphone");
    return MediaStreamTrackFactory::createLocalAudio(label, source, voice);
}

MediaStreamTrackPtr WebRtcEngine::openVideo(const QString &deviceId, int width, int height, int fps)
{
    GstElement *source = nullptr;
    QString label;
    if (!m_settings.testVideoInput) {
        // With an empty id this opens the first camera, and the label is then filled in from a
        // second listing.
        source = elementForDevice(QStringLiteral("videoinput"), deviceId);
        label = deviceId;
        if (source && label.isEmpty()) {
            // The first camera: its id names the track, so a switch knows where it stands.
            const std::vector<GstRef<GstDevice>> devices = devicesOf(QStringLiteral("videoinput"));
            if (!devices.empty())
                label = deviceIdOf(devices.front().get());
        }
    }
    if (!source && (m_settings.testVideoInput || m_settings.testSourcesWhenNoDevice)) {
        source = gst_element_factory_make("videotestsrc", nullptr);
        if (source)
            gst_util_set_object_arg(G_OBJECT(source), "pattern",
                                    m_settings.testVideoPattern.toUtf8().constData());
        // Live for the same reason as the test tone: frames come at the pace of a real camera.
        if (source)
            g_object_set(source, "is-live", TRUE, nullptr);
        label = QStringLiteral("Test camera");
    }
    if (!source)
        throw WebRtcError("NotFoundError: no camera");
    return MediaStreamTrackFactory::createLocalVideo(label, source, width, height, fps);
}

MediaStreamPtr WebRtcEngine::getUserMedia(const QVariantMap &constraints, const QString &echoProbe)
{
    const QVariant audioValue = constraints.value(QStringLiteral("audio"));
    const bool audio = wants(audioValue);
    const QVariant videoValue = constraints.value(QStringLiteral("video"));
    const bool video = wants(videoValue);
    if (!audio && !video)
        throw WebRtcError("TypeError: neither audio nor video asked for");
    auto stream = std::make_shared<MediaStream>(QUuid::createUuid().toString(QUuid::WithoutBraces));
    if (audio) {
        VoiceProcessing voice = VoiceProcessing::fromConstraint(audioValue);
        // The probe's name comes from the call, not from the constraints. It must be set before
        // the microphone opens, because chain() and configure() both depend on it.
        voice.echoProbe = echoProbe;
        stream->addTrack(openAudio(voice));
    }
    if (video) {
        const QVariantMap v = videoValue.toMap();
        // The sender's format is fixed; a camera that delivers more is scaled to it.
        Q_UNUSED(constraintNumber(v, "minWidth", m_settings.videoWidth));
        // By now the microphone may be running. If the camera fails, the stream is stopped so that
        // no capture stays open behind a failed request, and the caller still gets the original
        // error.
        try {
            stream->addTrack(openVideo(m_settings.videoInputId, m_settings.videoWidth,
                                       m_settings.videoHeight, m_settings.videoFps));
        } catch (...) {
            stream->stop();
            throw;
        }
    }
    return stream;
}

bool WebRtcEngine::switchCamera(const MediaStreamTrackPtr &track)
{
    // Only a live local video track has a camera to exchange.
    if (!track || track->kind() != MediaKind::video || track->isRemote() || !track->isLive())
        return false;
    QStringList ids;
    for (const GstRef<GstDevice> &device : devicesOf(QStringLiteral("videoinput")))
        ids.append(deviceIdOf(device.get()));
    // Works because openVideo() and the replacement below use the device id as the label. A label
    // that is not among the current ids, such as that of the test camera, gives -1.
    const int at = ids.indexOf(track->label());
    // A test source or a single camera has nothing to switch to.
    if (at < 0 || ids.size() < 2)
        return false;
    // Wraps around: with three cameras and the last in use, (2 + 1) % 3 is 0, the first again.
    const QString next = ids.at((at + 1) % ids.size());
    // The devices are probed again here, so a camera unplugged since the listing above gives null
    // and the track keeps its present source.
    GstElement *source = elementForDevice(QStringLiteral("videoinput"), next);
    if (!source)
        return false;
    // Later getUserMedia() calls open this camera too.
    m_settings.videoInputId = next;
    // Passing the new id as the label lets the next switch continue from this camera.
    return MediaStreamTrackFactory::replaceSource(track, source, next);
}

std::unique_ptr<PeerConnection>
WebRtcEngine::createPeerConnection(const PeerConnectionConfig &config, QObject *parent)
{
    // Only the elements for audio are required here; missing video elements do not prevent a
    // connection.
    const QStringList missing = missingElements(false);
    if (!missing.isEmpty())
        throw WebRtcError(QString(QStringLiteral("missing GStreamer elements: ") +
                                  missing.join(QStringLiteral(", ")))
                              .toStdString());
    PeerConnection::Options options;
    // The settings are read at this point, so a connection takes the values in force when it is
    // created.
    options.audioOutput = m_settings.audioOutput;
    options.audioCodec = m_settings.audioCodec;
    options.receiveLatencyMs = m_settings.receiveLatencyMs;
    return std::make_unique<PeerConnection>(config, options, parent);
}

} // namespace halvestra::webrtc
