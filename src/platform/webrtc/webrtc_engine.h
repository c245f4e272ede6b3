#pragma once

#include "platform/webrtc/media_stream.h"
#include "platform/webrtc/peer_connection.h"
#include "platform/webrtc/voice_processing.h"
#include "platform/webrtc/webrtc_types.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <memory>

namespace halvestra::webrtc {

struct MediaDevice
{
    QString deviceId;
    QString label;
    QString kind; // "audioinput", "audiooutput", "videoinput"
    bool operator==(const MediaDevice &) const = default;
};

// Where media comes from and goes to. Test sources stand in for a microphone or camera when
// asked for, or when the machine has no such device and `testSourcesWhenNoDevice` is set.
struct MediaSettings
{
    bool testAudioInput = false;
    bool testVideoInput = false;
    bool testSourcesWhenNoDevice = false;
    double testToneHz = 440.0;
    QString testVideoPattern = QStringLiteral("ball"); // a videotestsrc pattern ("red", "snow")
    QString audioInputId;                              // empty: the system default
    QString videoInputId;                              // empty: the first camera
    QString audioOutput = QStringLiteral("auto");      // "auto", a device id, "none" or "capture"
    QString audioCodec = QStringLiteral("opus");       // of offers: "opus", "pcmu" or "pcma"
    int videoWidth = 640;
    int videoHeight = 480;
    int videoFps = 30;
    // How long received RTP waits in the jitter buffer before it is decoded. 60 ms covers the
    // delay variation of ordinary networks without holding back the start of every call's audio;
    // a packet later than that is concealed.
    int receiveLatencyMs = 60;
};

// The media engine of the app: device lists, local media, peer connections. Qt thread only.
class WebRtcEngine : public QObject
{
    Q_OBJECT
public:
    explicit WebRtcEngine(QObject *parent = nullptr);
    ~WebRtcEngine() override;

    // Options of the app's media start-up: "networkIgnoreMask" ["adapterTypeLoopback"] keeps
    // loopback out of ICE, which is also what the ICE agent does unless a connection is made
    // with PeerConnectionConfig::loopbackOnly (tests).
    void initialize(const QVariantMap &options = {});
    bool ignoresLoopback() const { return m_ignoreLoopback; }

    // Does once per process, on a pool thread, what the first call would otherwise wait for:
    // loading the plugins of a call's elements, their first set-up, and the DTLS certificate
    // every connection of the process shares (generating its key takes 0.1 to 0.5 s). The phone
    // asks for it when it goes online; a call made before it is done waits only for the rest.
    static QFuture<void> prepareForCalls();

    // The GStreamer elements calls need, and those of them this machine lacks.
    static QStringList requiredElements(bool video);
    static QStringList missingElements(bool video);

    MediaSettings settings() const { return m_settings; }
    void setSettings(const MediaSettings &settings) { m_settings = settings; }

    QList<MediaDevice> enumerateDevices() const;

    // Opens the microphone and/or camera asked for by constraints such as {"audio": true,
    // "video": {"mandatory": {"minWidth": "640", ...}, "facingMode": "user"}}. Throws
    // WebRtcError ("NotFoundError: ...") when a wanted device is missing and no test source
    // may stand in, and when nothing at all is asked for. The microphone (or the test tone in
    // its place) goes through VoiceProcessing as "audio" asks; echo cancellation works against
    // the playback of the connection whose echoProbeName() is given.
    MediaStreamPtr getUserMedia(const QVariantMap &constraints, const QString &echoProbe = {});
    // Moves a camera track to the next camera; false when there is no other.
    bool switchCamera(const MediaStreamTrackPtr &track);

    std::unique_ptr<PeerConnection> createPeerConnection(const PeerConnectionConfig &config,
                                                         QObject *parent = nullptr);

    // Desktop machines have no earpiece: the flag is kept for the phone screen and changes no
    // routing.
    void setSpeakerphoneOn(bool on) { m_speakerphone = on; }
    bool speakerphoneOn() const { return m_speakerphone; }

private:
    MediaStreamTrackPtr openAudio(const VoiceProcessing &voice);
    MediaStreamTrackPtr openVideo(const QString &deviceId, int width, int height, int fps);
    MediaSettings m_settings;
    bool m_ignoreLoopback = true;
    bool m_speakerphone = false;
};

} // namespace halvestra::webrtc
