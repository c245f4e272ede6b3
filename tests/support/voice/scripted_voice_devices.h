#pragma once

#include "platform/audio/voice_player.h"
#include "platform/audio/voice_recorder.h"
#include "runtime/async/completion.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <memory>

// A recorder that writes a small file on start and does what the test scripts; `held` keeps
// the permission question open until the test completes it.
class ScriptedVoiceRecorder final : public halvestra::VoiceRecorder
{
public:
    QStringList calls;
    bool permitted = true;
    bool failStart = false;
    bool failStop = false;
    // Deletes the file while stopping, as a recording gone before its length is read.
    bool loseFileOnStop = false;
    std::shared_ptr<halvestra::Completion> heldPermission;
    // Keeps start() open after the file is made, until the test completes it.
    std::shared_ptr<halvestra::Completion> heldStart;
    QString recording;

    QCoro::Task<bool> hasPermission() override
    {
        calls << QStringLiteral("permission");
        if (heldPermission) {
            auto waiting = halvestra::waitFor(heldPermission);
            co_await std::move(waiting);
        }
        co_return permitted;
    }
    QCoro::Task<void> start(QString path) override
    {
        calls << QStringLiteral("start");
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("recorded sound");
        file.close();
        recording = path;
        if (heldStart) {
            auto waiting = halvestra::waitFor(heldStart);
            co_await std::move(waiting);
        }
        if (failStart)
            throw halvestra::VoiceRecorderError("scripted start failure");
    }
    QCoro::Task<std::optional<QString>> stop() override
    {
        calls << QStringLiteral("stop");
        if (failStop)
            throw halvestra::VoiceRecorderError("scripted stop failure");
        if (loseFileOnStop)
            QFile::remove(recording);
        co_return std::exchange(recording, QString());
    }
    QCoro::Task<void> cancel() override
    {
        calls << QStringLiteral("cancel");
        recording.clear();
        co_return;
    }
};

// A player that records what it is asked; tests emit its signals themselves.
class ScriptedVoicePlayer final : public halvestra::VoicePlayer
{
public:
    QStringList calls;
    bool failPlay = false;

    QCoro::Task<void> play(QString path, std::chrono::milliseconds start) override
    {
        calls << QStringLiteral("play %1 %2").arg(QFileInfo(path).fileName()).arg(start.count());
        if (failPlay)
            throw halvestra::VoicePlayerError("scripted play failure");
        co_return;
    }
    void pause() override { calls << QStringLiteral("pause"); }
    void resume() override { calls << QStringLiteral("resume"); }
    void seek(std::chrono::milliseconds position) override
    {
        calls << QStringLiteral("seek %1").arg(position.count());
    }
    void stop() override { calls << QStringLiteral("stop"); }
};
