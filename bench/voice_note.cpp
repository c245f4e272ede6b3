// Voice-note recorder figures: ms from start() to the first processed sound (start returns then)
// and from stop() to a complete file, over N recordings of one second, beside the same pipeline
// launched bare from its description (first buffer at the meter, EOS at the bus). Runs inside
// scripts/test-env.sh (bench/voice_note.sh), recording a null sink of its own fed a tone.

#include "platform/webrtc/native_voice_recorder.h"

#include "support/pulse_audio/test_sinks.h"
#include "support/run_sync.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <gst/gst.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void print(const char *name, const std::vector<double> &start, const std::vector<double> &stop)
{
    std::printf("%s: start median=%.1f ms max=%.1f ms, finish median=%.1f ms max=%.1f ms\n", name,
                median(start), *std::max_element(start.begin(), start.end()), median(stop),
                *std::max_element(stop.begin(), stop.end()));
}

// The recorder's chain as a launch description, for the bare comparison.
QString bareDescription(const QString &mic, const QString &reference, const QString &path)
{
    return QStringLiteral(
               "pulsesrc device=%2 ! queue ! audioconvert ! audioresample ! "
               "audio/x-raw,format=S16LE,rate=48000,channels=1 ! webrtcechoprobe name=bareprobe ! "
               "fakesink sync=false async=false "
               "pulsesrc device=%1 ! queue ! audioconvert ! audioresample ! "
               "audio/x-raw,format=S16LE,rate=48000,channels=1 ! webrtcdsp probe=bareprobe "
               "gain-control=false ! audioconvert ! audioresample ! "
               "audio/x-raw,rate=44100,channels=1 ! level name=meter interval=100000000 ! "
               "avenc_aac bitrate=64000 ! aacparse ! mp4mux ! filesink location=%3")
        .arg(mic, reference, path);
}

void runBare(const QString &mic, const QString &reference, const QString &path,
             std::vector<double> &start, std::vector<double> &stop)
{
    GError *error = nullptr;
    GstElement *pipeline =
        gst_parse_launch(bareDescription(mic, reference, path).toUtf8().constData(), &error);
    if (!pipeline) {
        std::printf("bare pipeline: %s\n", error ? error->message : "?");
        g_clear_error(&error);
        return;
    }
    GstElement *meter = gst_bin_get_by_name(GST_BIN(pipeline), "meter");
    GstPad *pad = gst_element_get_static_pad(meter, "sink");
    static std::atomic<bool> flowing;
    flowing = false;
    gst_pad_add_probe(
        pad, GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad *, GstPadProbeInfo *, gpointer) {
            flowing = true;
            return GST_PAD_PROBE_REMOVE;
        },
        nullptr, nullptr);
    QElapsedTimer clock;
    clock.start();
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    waitUntil([&] { return flowing.load(); }, 10s);
    start.push_back(clock.nsecsElapsed() / 1e6);
    waitUntil([&] { return clock.elapsed() >= 1000; }, 5s);
    clock.restart();
    gst_element_send_event(pipeline, gst_event_new_eos());
    GstBus *bus = gst_element_get_bus(pipeline);
    GstMessage *end = gst_bus_timed_pop_filtered(
        bus, 5 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    gst_element_set_state(pipeline, GST_STATE_NULL);
    stop.push_back(clock.nsecsElapsed() / 1e6);
    if (end)
        gst_message_unref(end);
    gst_object_unref(bus);
    gst_object_unref(pad);
    gst_object_unref(meter);
    gst_object_unref(pipeline);
    QFile::remove(path);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    gst_init(&argc, &argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    TestSink mic(QStringLiteral("bench_mic"));
    TestSink out(QStringLiteral("bench_out"));
    if (!mic.loaded() || !out.loaded()) {
        std::printf("no PulseAudio server\n");
        return 1;
    }
    ToneFeeder tone(mic.name(), 1000, 0.5);
    NativeVoiceRecorder recorder(VoiceCaptureDevices{{}, mic.monitor(), out.monitor()});
    std::vector<double> start;
    std::vector<double> stop;
    for (int i = 0; i < runs; ++i) {
        const QString path = recorder.newPath();
        QElapsedTimer clock;
        clock.start();
        runSync(recorder.start(path));
        start.push_back(clock.nsecsElapsed() / 1e6);
        waitUntil([&] { return clock.elapsed() >= 1000; }, 5s);
        clock.restart();
        runSync(recorder.stop());
        stop.push_back(clock.nsecsElapsed() / 1e6);
        recorder.remove(path);
    }
    print("recorder", start, stop);
    std::vector<double> bareStart;
    std::vector<double> bareStop;
    for (int i = 0; i < runs; ++i)
        runBare(mic.monitor(), out.monitor(), recorder.newPath(), bareStart, bareStop);
    if (!bareStart.empty())
        print("bare", bareStart, bareStop);
    return 0;
}
