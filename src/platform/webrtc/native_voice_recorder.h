#pragma once

#include "platform/audio/voice_recorder.h"

#include <memory>

typedef struct _GstElement GstElement;

namespace halvestra {

// Where a recorder takes its sound from. Empty fields mean the sound server's defaults: the
// default input, and the default output's monitor as the echo reference, so what the computer
// plays is taken out of the recording.
struct VoiceCaptureDevices
{
    QString server;
    QString input;
    QString echoReference;
};

// Records through a GStreamer pipeline made for each recording: the microphone through the
// voice processor (echo cancellation, noise suppression) at 48 kHz, then 44.1 kHz mono, the
// level meter and the AAC encoder into an MP4 file. The file is created by the recorder, owner
// only, before the pipeline writes into it.
class NativeVoiceRecorder final : public VoiceRecorder
{
    Q_OBJECT
public:
    explicit NativeVoiceRecorder(VoiceCaptureDevices devices = {}, QObject *parent = nullptr);
    ~NativeVoiceRecorder() override;

    QCoro::Task<bool> hasPermission() override;
    QCoro::Task<void> start(QString path) override;
    QCoro::Task<std::optional<QString>> stop() override;
    QCoro::Task<void> cancel() override;

    // The elements a recording needs that this machine lacks.
    static QStringList missingElements();

    struct Recording;

private:
    void watchBus(const std::shared_ptr<Recording> &recording);
    void watchFirstBuffer(const std::shared_ptr<Recording> &recording, GstElement *meter);
    static void endStreams(GstElement *pipeline);
    void discardRecording();

    VoiceCaptureDevices m_devices;
    std::shared_ptr<Recording> m_recording;
};

} // namespace halvestra
