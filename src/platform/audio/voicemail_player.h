#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <chrono>
#include <stdexcept>

namespace halvestra {

// A recording that could not be handed to the audio output (its file or the player failed).
class VoicemailPlayerError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The audio output voicemail playback needs: one recording at a time, with position updates,
// completion and failure as signals.
class VoicemailPlayer : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~VoicemailPlayer() override;

    // Stops what plays, then plays the recording from the start position. Throws
    // VoicemailPlayerError when the recording cannot be handed to the output.
    virtual void play(const QString &messageId, const QByteArray &recording,
                      std::chrono::milliseconds start) = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    // Stops and forgets the recording.
    virtual void stop() = 0;
    virtual void seek(std::chrono::milliseconds position) = 0;
    virtual void setRate(double rate) = 0;

Q_SIGNALS:
    // Position updates while playing.
    void positionChanged(std::chrono::milliseconds position);
    // The recording played to its end.
    void completed();
    // The output gave up on the recording after play() had taken it.
    void failed();
};

} // namespace halvestra
