/*
 * Turns the audio constraints of a microphone request into settings for one processing element.
 * The settings first yield a text step for the capture pipeline, and once that pipeline is built,
 * configure() finds the element by the name given in that step and sets its properties. Echo
 * cancellation also needs the name of a probe on the playback path.
 */
#include "platform/webrtc/voice_processing.h"

#include "platform/webrtc/gst_ref.h"
#include "platform/webrtc/gst_support.h"

#include <QVariant>
#include <QVariantMap>
#include <QtCore/qloggingcategory.h>

#include <gst/gst.h>

Q_DECLARE_LOGGING_CATEGORY(lcWebRtc)

namespace halvestra::webrtc {

namespace {

constexpr const char *kProcessor = "webrtcdsp";
constexpr const char *kProbe = "webrtcechoprobe";

// A constraint switches its part off only with an explicit false.
bool enabledBy(const QVariantMap &audio, const char *key)
{
    const QVariant value = audio.value(QString::fromLatin1(key));
    // A missing key or a value of another type, such as the string "false", leaves the part on.
    return !(value.isValid() && value.typeId() == QMetaType::Bool && !value.toBool());
}

bool processorAvailable()
{
    // Looked up once per process, so the warning appears at most once and a plugin installed later
    // is not noticed.
    static const bool available = [] {
        const bool found = missingElements({QString::fromLatin1(kProcessor)}).isEmpty();
        if (!found)
            qCWarning(lcWebRtc) << "no webrtcdsp element: microphones go without voice processing";
        return found;
    }();
    return available;
}

} // namespace

VoiceProcessing VoiceProcessing::fromConstraint(const QVariant &audio)
{
    VoiceProcessing processing;
    // A plain true carries no details and keeps the defaults, with every part on.
    if (audio.typeId() != QMetaType::QVariantMap)
        return processing;
    const QVariantMap map = audio.toMap();
    processing.echoCancellation = enabledBy(map, "echoCancellation");
    processing.noiseSuppression = enabledBy(map, "noiseSuppression");
    processing.autoGainControl = enabledBy(map, "autoGainControl");
    return processing;
}

QString VoiceProcessing::chain() const
{
    // With the other two parts off and no probe name, a request for echo cancellation alone yields
    // an empty step.
    const bool cancelsEcho = echoCancellation && !echoProbe.isEmpty();
    if (!(cancelsEcho || noiseSuppression || autoGainControl) || !processorAvailable())
        return {};
    return QStringLiteral("webrtcdsp name=voice ! ");
}

void VoiceProcessing::configure(GstElement *bin) const
{
    // The lookup hands out a new reference, which `owned` releases. It finds nothing when chain()
    // was empty, and the microphone then stays unprocessed. The name must match the one in
    // chain().
    const auto owned = GstRef<GstElement>::adopt(gst_bin_get_by_name(GST_BIN(bin), "voice"));
    GstElement *processor = owned.get();
    if (!processor)
        return;
    const bool cancelsEcho = echoCancellation && !echoProbe.isEmpty();
    // The probe plays in the call's pipeline, whose running time is not the microphone's: the
    // canceller finds the delay itself.
    g_object_set(processor, "echo-cancel", gboolean(cancelsEcho), "noise-suppression",
                 gboolean(noiseSuppression), "gain-control", gboolean(autoGainControl),
                 "delay-agnostic", TRUE, nullptr);
    if (cancelsEcho)
        g_object_set(processor, "probe", echoProbe.toUtf8().constData(), nullptr);
}

GstElement *makeEchoProbe(const QString &name)
{
    GstElement *probe = gst_element_factory_make(kProbe, name.toUtf8().constData());
    // A new element has a floating reference; sinking it gives the caller a real one, so the probe
    // outlives its removal from a bin.
    return probe ? GST_ELEMENT(gst_object_ref_sink(probe)) : nullptr;
}

} // namespace halvestra::webrtc
