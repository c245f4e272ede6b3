/*
 * Logs each playback command as a short text line, so that a test can compare the whole sequence
 * of calls, and offers emit helpers to play the device's part.
 */
#pragma once

#include "platform/audio/voicemail_player.h"

#include <QStringList>

#include <chrono>

// A VoicemailPlayer that only records what it is asked; tests emit its signals themselves.
class ScriptedVoicemailPlayer : public halvestra::VoicemailPlayer
{
public:
    QStringList calls;
    QByteArray lastRecording;
    // Fails a single play() call: the flag is cleared as it is read, so a retry succeeds.
    bool failNextPlay = false;

    void play(const QString &messageId, const QByteArray &recording,
              std::chrono::milliseconds start) override
    {
        // Logged before the possible failure, so a failed attempt shows up too, for example as
        // "play m1 1500", while lastRecording keeps its earlier bytes.
        calls << QStringLiteral("play %1 %2").arg(messageId).arg(start.count());
        if (std::exchange(failNextPlay, false))
            throw halvestra::VoicemailPlayerError("scripted failure");
        lastRecording = recording;
    }
    void pause() override { calls << QStringLiteral("pause"); }
    void resume() override { calls << QStringLiteral("resume"); }
    void stop() override { calls << QStringLiteral("stop"); }
    void seek(std::chrono::milliseconds position) override
    {
        calls << QStringLiteral("seek %1").arg(position.count());
    }
    void setRate(double rate) override { calls << QStringLiteral("rate %1").arg(rate); }

    void emitPosition(std::chrono::milliseconds position) { Q_EMIT positionChanged(position); }
    void emitCompleted() { Q_EMIT completed(); }
    void emitFailed() { Q_EMIT failed(); }
};
