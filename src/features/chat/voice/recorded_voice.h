#pragma once

#include "features/chat/message.h"

#include <QList>
#include <QString>

namespace halvestra {

// A finished voice recording kept for sending: the local file and what its note shows.
struct RecordedVoice
{
    QString path;
    qint64 sizeBytes = 0;
    qint64 durationMs = 0;
    // At most 48 levels 0..100.
    QList<int> waveform;

    VoiceNote note() const { return VoiceNote{durationMs, waveform}; }
    bool operator==(const RecordedVoice &) const = default;
};

} // namespace halvestra
