// What the first call of a process would wait for on its own, done ahead of it. Measured on
// loopback, the first call took 0.2 to 0.5 s longer than later ones: most of it the DTLS
// certificate's key, then the plugins' loading and the first run of the voice and codec chain.

#include "platform/webrtc/gst_ref.h"
#include "platform/webrtc/gst_support.h"
#include "platform/webrtc/webrtc_engine.h"

#include <QPromise>
#include <QThreadPool>

#include <gst/gst.h>

#include <memory>

namespace halvestra::webrtc {

namespace {

// Makes and drops one of each element a call uses. The receiving DTLS element generates the
// certificate every connection of the process shares when the first one is made; the others
// load their plugins, which stay loaded.
void loadCallElements()
{
    QStringList names = WebRtcEngine::requiredElements(false);
    names << QStringLiteral("dtlssrtpdec") << QStringLiteral("rtpbin")
          << QStringLiteral("webrtcdsp") << QStringLiteral("webrtcechoprobe")
          << QStringLiteral("capsfilter") << QStringLiteral("autoaudiosink")
          << QStringLiteral("pulsesrc") << QStringLiteral("pulsesink");
    for (const QString &name : names) {
        const auto dropped =
            GstRef<GstElement>::adopt(gst_element_factory_make(name.toUtf8().constData(), nullptr));
    }
}

// Sends a quarter of a second of tone through voice processing, the Opus codec and its RTP
// framing, as fast as it goes: their first set-up in a process costs more than any later one.
void runAudioChainOnce()
{
    GError *error = nullptr;
    const auto pipeline = GstRef<GstElement>::adopt(gst_parse_launch(
        "audiotestsrc num-buffers=25 samplesperbuffer=480 ! audioconvert ! audioresample ! "
        "webrtcdsp echo-cancel=false ! opusenc ! rtpopuspay ! rtpopusdepay ! opusdec plc=true ! "
        "audioconvert ! audioresample ! fakesink sync=false",
        &error));
    g_clear_error(&error); // a missing element only leaves this part undone
    if (!pipeline)
        return;
    gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);
    const auto bus = GstRef<GstBus>::adopt(gst_element_get_bus(pipeline.get()));
    const auto end = GstRef<GstMessage>::adopt(gst_bus_timed_pop_filtered(
        bus.get(), 2 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
    gst_element_set_state(pipeline.get(), GST_STATE_NULL);
}

} // namespace

QFuture<void> WebRtcEngine::prepareForCalls()
{
    static const QFuture<void> prepared = [] {
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        QThreadPool::globalInstance()->start([promise] {
            ensureGstInitialized();
            loadCallElements();
            runAudioChainOnce();
            promise->finish();
        });
        return promise->future();
    }();
    return prepared;
}

} // namespace halvestra::webrtc
