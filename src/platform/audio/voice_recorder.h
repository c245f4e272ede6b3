#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>
#include <stdexcept>

namespace halvestra {

// The microphone could not be opened, or a recording could not be completed.
class VoiceRecorderError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Records voice notes: AAC-LC in an MP4 container, 64 kbit/s, 44.1 kHz mono, with echo
// cancellation and noise suppression on and gain control off. One recording at a time. The
// file handling beside the device (names, lengths, deleting) is the same for every recorder.
class VoiceRecorder : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~VoiceRecorder() override;

    // True when there is a microphone to record from.
    virtual QCoro::Task<bool> hasPermission() = 0;
    // Starts recording into the file at the path; throws VoiceRecorderError when it cannot.
    virtual QCoro::Task<void> start(QString path) = 0;
    // Ends the recording with a complete file and yields its path; throws VoiceRecorderError
    // when the file could not be completed.
    virtual QCoro::Task<std::optional<QString>> stop() = 0;
    // Ends the recording and drops its file.
    virtual QCoro::Task<void> cancel() = 0;

    // Removes the file; a file that is not there, or cannot be removed, is no error.
    void remove(const QString &path) const;
    // A new file in the private temporary folder: "voice-", a version-4 UUID, ".m4a". Throws
    // VoiceRecorderError when that folder cannot be made private.
    QString newPath() const;
    // The file's length in bytes, -1 when there is no file.
    qint64 lengthOf(const QString &path) const;

    // A level 0..1 for an average amplitude in dBFS: the last 50 dB below full scale, linearly.
    static double levelOf(double dbfs);
    // Deletes recordings an earlier run left in the private temporary folder.
    static void sweepLeftovers();

Q_SIGNALS:
    // One level every 100 ms while recording.
    void levelMeasured(double level);
};

} // namespace halvestra
