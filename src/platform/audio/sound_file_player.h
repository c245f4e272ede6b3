#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace halvestra {

// Plays one local sound file on the default output, once or in a loop.
class SoundFilePlayer : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~SoundFilePlayer() override;

    virtual void play(const QString &path, bool loop, double volume) = 0;
    virtual void stop() = 0;
};

// The player over Qt Multimedia.
std::unique_ptr<SoundFilePlayer> makeSoundFilePlayer();

} // namespace halvestra
