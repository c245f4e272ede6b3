#include "platform/webrtc/native_voice_recorder.h"

#include "platform/webrtc/gst_ref.h"
#include "platform/webrtc/gst_support.h"
#include "platform/webrtc/voice_processing.h"
#include "runtime/async/completion.h"

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QTimer>

#include <gst/gst.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <thread>

Q_LOGGING_CATEGORY(lcVoiceCapture, "halvestra.voice_capture")

namespace halvestra {

using webrtc::GstRef;
using webrtc::LoopAnchor;

namespace {

// The voice processor takes 8, 16, 32 or 48 kHz only: it works at 48 kHz and the note is made
// at 44.1 kHz after it.
constexpr const char *kProcessingCaps = "audio/x-raw,format=S16LE,rate=48000,channels=1";
constexpr const char *kNoteCaps = "audio/x-raw,rate=44100,channels=1";
constexpr guint64 kLevelInterval = 100 * GST_MSECOND;
constexpr int kBitRate = 64000;
// The longest a stop waits for the file's index to be written.
constexpr int kEndTimeoutMs = 2000;
// The longest a start waits for the first sound; a busy machine takes a while to open streams.
constexpr int kFirstSoundTimeoutMs = 5000;
const QString kDefaultMonitor = QStringLiteral("@DEFAULT_MONITOR@");

const QStringList kElements = {
    QStringLiteral("pulsesrc"),        QStringLiteral("queue"),      QStringLiteral("audioconvert"),
    QStringLiteral("audioresample"),   QStringLiteral("capsfilter"), QStringLiteral("webrtcdsp"),
    QStringLiteral("webrtcechoprobe"), QStringLiteral("level"),      QStringLiteral("avenc_aac"),
    QStringLiteral("aacparse"),        QStringLiteral("mp4mux"),     QStringLiteral("filesink"),
    QStringLiteral("fakesink")};

std::atomic<int> probeCounter{0};

GstElement *addElement(GstElement *pipeline, const char *factory, const char *name = nullptr)
{
    GstElement *element = gst_element_factory_make(factory, name);
    if (!element)
        throw VoiceRecorderError(std::string("cannot make the element ") + factory);
    gst_bin_add(GST_BIN(pipeline), element);
    return element;
}

GstElement *addCaps(GstElement *pipeline, const char *caps)
{
    GstElement *filter = addElement(pipeline, "capsfilter");
    const auto owned = GstRef<GstCaps>::adopt(gst_caps_from_string(caps));
    g_object_set(filter, "caps", owned.get(), nullptr);
    return filter;
}

void linkAll(std::initializer_list<GstElement *> chain)
{
    GstElement *previous = nullptr;
    for (GstElement *element : chain) {
        if (previous && !gst_element_link(previous, element))
            throw VoiceRecorderError(std::string("cannot link ") + GST_ELEMENT_NAME(previous) +
                                     " to " + GST_ELEMENT_NAME(element));
        previous = element;
    }
}

GstElement *addSource(GstElement *pipeline, const QString &server, const QString &device)
{
    GstElement *source = addElement(pipeline, "pulsesrc");
    if (!server.isEmpty())
        g_object_set(source, "server", server.toUtf8().constData(), nullptr);
    if (!device.isEmpty())
        g_object_set(source, "device", device.toUtf8().constData(), nullptr);
    return source;
}

// The first channel's average amplitude of a "level" message, if it is one.
std::optional<double> rmsOf(GstMessage *message)
{
    const GstStructure *structure = gst_message_get_structure(message);
    if (!structure || !gst_structure_has_name(structure, "level"))
        return std::nullopt;
    const GValue *rms = gst_structure_get_value(structure, "rms");
    // The meter still reports in the older value arrays.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    if (!rms || !G_VALUE_HOLDS(rms, g_value_array_get_type()))
        return std::nullopt;
    const auto *channels = static_cast<const GValueArray *>(g_value_get_boxed(rms));
    if (!channels || channels->n_values == 0)
        return std::nullopt;
    return g_value_get_double(g_value_array_get_nth(const_cast<GValueArray *>(channels), 0));
    G_GNUC_END_IGNORE_DEPRECATIONS
}

QString errorText(GstMessage *message)
{
    GError *error = nullptr;
    gchar *debug = nullptr;
    gst_message_parse_error(message, &error, &debug);
    const QString text = QString::fromUtf8(GST_OBJECT_NAME(GST_MESSAGE_SRC(message))) +
                         QStringLiteral(": ") + QString::fromUtf8(error ? error->message : "");
    g_clear_error(&error);
    g_free(debug);
    return text;
}

} // namespace

struct NativeVoiceRecorder::Recording
{
    explicit Recording(QObject *owner)
        : anchor(std::make_shared<LoopAnchor>(owner))
    {}
    ~Recording()
    {
        anchor->detach();
        if (pipeline)
            gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    }

    QString path;
    GstRef<GstElement> pipeline;
    std::shared_ptr<LoopAnchor> anchor;
    // Completes when the file's index is written (`complete`), the pipeline failed or the end
    // took too long; a second stop waits for the same end.
    std::shared_ptr<Completion> ended = std::make_shared<Completion>();
    bool complete = false;
    // Completes at the first processed buffer of sound, or when the pipeline fails first.
    std::shared_ptr<Completion> flowing = std::make_shared<Completion>();
    bool stopping = false;
    bool firstBuffer = false;
    QString error;
};

NativeVoiceRecorder::NativeVoiceRecorder(VoiceCaptureDevices devices, QObject *parent)
    : VoiceRecorder(parent)
    , m_devices(std::move(devices))
{
    sweepLeftovers();
}

NativeVoiceRecorder::~NativeVoiceRecorder()
{
    discardRecording();
}

QStringList NativeVoiceRecorder::missingElements()
{
    return webrtc::missingElements(kElements);
}

QCoro::Task<bool> NativeVoiceRecorder::hasPermission()
{
    webrtc::ensureGstInitialized();
    // Listing the sound server's devices connects to it: not on the UI thread.
    webrtc::Completion<bool> found;
    // The answer goes to the application's loop, which outlives a recorder deleted meanwhile.
    auto anchor = std::make_shared<LoopAnchor>(QCoreApplication::instance());
    std::thread([anchor, found] {
        const auto monitor = GstRef<GstDeviceMonitor>::adopt(gst_device_monitor_new());
        gst_device_monitor_add_filter(monitor.get(), "Audio/Source", nullptr);
        bool any = false;
        if (gst_device_monitor_start(monitor.get())) {
            GList *devices = gst_device_monitor_get_devices(monitor.get());
            any = devices != nullptr;
            g_list_free_full(devices, gst_object_unref);
            gst_device_monitor_stop(monitor.get());
        }
        anchor->post([found, any] { found.complete(any); });
    }).detach();
    co_return co_await found;
}

QCoro::Task<void> NativeVoiceRecorder::start(QString path)
{
    discardRecording();
    const QStringList missing = missingElements();
    if (!missing.isEmpty()) {
        qCWarning(lcVoiceCapture) << "cannot record voice notes, missing elements:" << missing;
        throw VoiceRecorderError("missing GStreamer elements: " +
                                 missing.join(QStringLiteral(", ")).toStdString());
    }
    // The file is ours before the pipeline opens it: created here, owner only, never through a
    // name someone else placed (the file sink alone would make it readable by everyone).
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        throw VoiceRecorderError("cannot create the recording file");
    ::close(fd);

    auto recording = std::make_shared<Recording>(this);
    recording->path = path;
    try {
        recording->pipeline = GstRef<GstElement>::adopt(gst_pipeline_new("voice-note"));
        GstElement *pipeline = recording->pipeline.get();
        const QString probe =
            QStringLiteral("voice-note-probe-%1").arg(probeCounter.fetch_add(1) + 1);

        // What the computer plays, for the canceller to take out of the microphone.
        GstElement *reference = addSource(
            pipeline, m_devices.server,
            m_devices.echoReference.isEmpty() ? kDefaultMonitor : m_devices.echoReference);
        GstElement *referenceQueue = addElement(pipeline, "queue");
        GstElement *referenceConvert = addElement(pipeline, "audioconvert");
        GstElement *referenceResample = addElement(pipeline, "audioresample");
        GstElement *referenceCaps = addCaps(pipeline, kProcessingCaps);
        GstElement *echoProbe = addElement(pipeline, "webrtcechoprobe", probe.toUtf8().constData());
        GstElement *referenceEnd = addElement(pipeline, "fakesink", "reference-end");
        g_object_set(referenceEnd, "sync", FALSE, "async", FALSE, nullptr);
        linkAll({reference, referenceQueue, referenceConvert, referenceResample, referenceCaps,
                 echoProbe, referenceEnd});

        GstElement *microphone = addSource(pipeline, m_devices.server, m_devices.input);
        GstElement *queue = addElement(pipeline, "queue");
        GstElement *convertIn = addElement(pipeline, "audioconvert");
        GstElement *resampleIn = addElement(pipeline, "audioresample");
        GstElement *processingCaps = addCaps(pipeline, kProcessingCaps);
        GstElement *processor = addElement(pipeline, "webrtcdsp", "voice");
        GstElement *convertOut = addElement(pipeline, "audioconvert");
        GstElement *resampleOut = addElement(pipeline, "audioresample");
        GstElement *noteCaps = addCaps(pipeline, kNoteCaps);
        GstElement *meter = addElement(pipeline, "level", "meter");
        g_object_set(meter, "interval", kLevelInterval, "post-messages", TRUE, nullptr);
        GstElement *encoder = addElement(pipeline, "avenc_aac");
        g_object_set(encoder, "bitrate", kBitRate, nullptr);
        GstElement *parser = addElement(pipeline, "aacparse");
        GstElement *muxer = addElement(pipeline, "mp4mux");
        GstElement *file = addElement(pipeline, "filesink");
        g_object_set(file, "location", QFile::encodeName(path).constData(), nullptr);
        linkAll({microphone, queue, convertIn, resampleIn, processingCaps, processor, convertOut,
                 resampleOut, noteCaps, meter, encoder, parser, muxer, file});

        watchFirstBuffer(recording, meter);

        webrtc::VoiceProcessing processing;
        processing.autoGainControl = false;
        processing.echoProbe = probe;
        processing.configure(pipeline);
    } catch (const VoiceRecorderError &) {
        recording.reset();
        remove(path);
        throw;
    }

    watchBus(recording);
    if (gst_element_set_state(recording->pipeline.get(), GST_STATE_PLAYING) ==
        GST_STATE_CHANGE_FAILURE) {
        recording.reset();
        remove(path);
        throw VoiceRecorderError("the recording pipeline did not start");
    }
    // The recording has begun once sound comes through: a start that returned earlier would
    // lose the first syllable the user speaks after pressing record.
    QTimer::singleShot(kFirstSoundTimeoutMs, this, [weak = std::weak_ptr<Recording>(recording)] {
        if (const auto current = weak.lock())
            current->flowing->complete();
    });
    auto flowing = waitFor(recording->flowing);
    co_await std::move(flowing);
    if (!recording->firstBuffer) {
        recording.reset();
        remove(path);
        throw VoiceRecorderError("no sound came from the microphone");
    }
    m_recording = std::move(recording);
}

void NativeVoiceRecorder::watchFirstBuffer(const std::shared_ptr<Recording> &recording,
                                           GstElement *meter)
{
    struct Watch
    {
        std::shared_ptr<LoopAnchor> anchor;
        std::weak_ptr<Recording> recording;
    };
    const auto pad = GstRef<GstPad>::adopt(gst_element_get_static_pad(meter, "sink"));
    gst_pad_add_probe(
        pad.get(), GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad *, GstPadProbeInfo *, gpointer data) -> GstPadProbeReturn {
            const auto *watch = static_cast<const Watch *>(data);
            watch->anchor->post([weak = watch->recording] {
                if (const auto current = weak.lock()) {
                    current->firstBuffer = true;
                    current->flowing->complete();
                }
            });
            return GST_PAD_PROBE_REMOVE;
        },
        new Watch{recording->anchor, recording},
        [](gpointer data) { delete static_cast<Watch *>(data); });
}

// The end goes in behind the sources, at the meter and at the reference's end: a source told to
// end finishes only with its next device read, which takes the sound server up to a second.
void NativeVoiceRecorder::endStreams(GstElement *pipeline)
{
    for (const char *name : {"meter", "reference-end"}) {
        const auto element =
            GstRef<GstElement>::adopt(gst_bin_get_by_name(GST_BIN(pipeline), name));
        const auto pad = GstRef<GstPad>::adopt(gst_element_get_static_pad(element.get(), "sink"));
        gst_pad_send_event(pad.get(), gst_event_new_eos());
    }
}

void NativeVoiceRecorder::watchBus(const std::shared_ptr<Recording> &recording)
{
    struct Watch
    {
        std::shared_ptr<LoopAnchor> anchor;
        std::weak_ptr<Recording> recording;
        NativeVoiceRecorder *owner;
    };
    const auto bus =
        GstRef<GstBus>::adopt(gst_pipeline_get_bus(GST_PIPELINE(recording->pipeline.get())));
    // Bus messages come on streaming threads; levels, the end and errors reach the UI thread
    // queued, and only while this recorder and this recording still exist.
    gst_bus_set_sync_handler(
        bus.get(),
        [](GstBus *, GstMessage *received, gpointer data) -> GstBusSyncReply {
            const auto message = GstRef<GstMessage>::adopt(received); // dropped here
            const auto *watch = static_cast<const Watch *>(data);
            switch (GST_MESSAGE_TYPE(received)) {
            case GST_MESSAGE_ELEMENT:
                if (const std::optional<double> rms = rmsOf(received))
                    watch->anchor->post(
                        [owner = watch->owner, weak = watch->recording, level = levelOf(*rms)] {
                            const auto current = weak.lock();
                            if (current && current == owner->m_recording && !current->stopping)
                                Q_EMIT owner->levelMeasured(level);
                        });
                break;
            case GST_MESSAGE_EOS:
                watch->anchor->post([weak = watch->recording] {
                    if (const auto current = weak.lock();
                        current && !current->ended->isComplete()) {
                        current->complete = true;
                        current->ended->complete();
                    }
                });
                break;
            case GST_MESSAGE_ERROR:
                watch->anchor->post([weak = watch->recording, text = errorText(received)] {
                    qCWarning(lcVoiceCapture) << "recording failed:" << text;
                    if (const auto current = weak.lock()) {
                        current->error = text;
                        current->flowing->complete();
                        current->ended->complete();
                    }
                });
                break;
            default:
                break;
            }
            return GST_BUS_DROP;
        },
        new Watch{recording->anchor, recording, this},
        [](gpointer data) { delete static_cast<Watch *>(data); });
}

QCoro::Task<std::optional<QString>> NativeVoiceRecorder::stop()
{
    const std::shared_ptr<Recording> recording = m_recording;
    if (!recording)
        co_return std::nullopt;
    // The muxer writes the file's index only at the end of the stream: the stop waits for it
    // before the pipeline goes, or the file would not play.
    if (!recording->stopping) {
        recording->stopping = true;
        endStreams(recording->pipeline.get());
        QTimer::singleShot(kEndTimeoutMs, this, [weak = std::weak_ptr<Recording>(recording)] {
            if (const auto current = weak.lock())
                current->ended->complete();
        });
    }
    auto ending = waitFor(recording->ended);
    co_await std::move(ending);
    const bool complete = recording->complete;
    const QString path = recording->path;
    if (m_recording == recording)
        m_recording.reset();
    if (!complete) {
        remove(path);
        throw VoiceRecorderError(recording->error.isEmpty()
                                     ? std::string("the recording did not end in time")
                                     : recording->error.toStdString());
    }
    co_return path;
}

QCoro::Task<void> NativeVoiceRecorder::cancel()
{
    discardRecording();
    co_return;
}

void NativeVoiceRecorder::discardRecording()
{
    if (!m_recording)
        return;
    const QString path = m_recording->path;
    m_recording.reset();
    remove(path);
}

} // namespace halvestra
