#pragma once

#include <QString>

class QVariant;
typedef struct _GstElement GstElement;

namespace halvestra::webrtc {

// The voice processing a WebRTC platform gives a microphone asked for with {"audio": true}:
// echo cancellation against what the call plays, noise suppression and automatic gain control.
// A false "echoCancellation", "noiseSuppression" or "autoGainControl" in the audio constraints
// switches that part off.
struct VoiceProcessing
{
    bool echoCancellation = true;
    bool noiseSuppression = true;
    bool autoGainControl = true;
    // The echo probe on the playback path of the call this microphone is for; without one there
    // is nothing to cancel against.
    QString echoProbe;

    static VoiceProcessing fromConstraint(const QVariant &audio);

    // The capture description's processing step ("webrtcdsp name=voice ! "), empty when nothing
    // is asked for or this machine has no processor.
    QString chain() const;
    // Sets up the processor of `chain()` inside `bin`.
    void configure(GstElement *bin) const;
};

// A named probe for the playback path of one call; the processor of that call's microphone
// finds it by name, so it exists before the microphone opens. The caller owns the reference.
GstElement *makeEchoProbe(const QString &name);

} // namespace halvestra::webrtc
