#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <stdexcept>

namespace halvestra {

// A voice note that could not be played (no such file, not playable, no output).
class VoicePlayerError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

enum class VoicePlayerPhase { playing, paused, completed, stopped };

// Plays voice notes from local files, one at a time.
class VoicePlayer : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~VoicePlayer() override;

    // Loads the file, moves to the start and plays; throws VoicePlayerError when it cannot.
    virtual QCoro::Task<void> play(QString path, std::chrono::milliseconds start) = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual void seek(std::chrono::milliseconds position) = 0;
    // Ends playback; nothing when nothing was played yet.
    virtual void stop() = 0;

Q_SIGNALS:
    // The current position while playing.
    void positionChanged(std::chrono::milliseconds position);
    void phaseChanged(halvestra::VoicePlayerPhase phase);
};

} // namespace halvestra
