#pragma once

#include "support/pulse_audio/test_sinks.h"
#include "support/wait_until.h"

#include <QAudioDevice>
#include <QMediaDevices>

// Whether Qt Multimedia lists the sink among its outputs, once it has heard of it.
inline bool qtListsOutput(const QByteArray &sink)
{
    return waitUntil([&] {
        for (const QAudioDevice &device : QMediaDevices::audioOutputs())
            if (device.id() == sink)
                return true;
        return false;
    });
}

// The loudness of `hz` over the last `ms` of a recording, in dBFS of a full-scale sine; far
// below anything heard while less than that is recorded.
inline double recentToneDb(SourceRecording &recording, double hz, int ms = 200)
{
    const std::vector<qint16> &samples = recording.samples();
    const std::size_t span = std::size_t(ms) * SourceRecording::rate / 1000;
    if (samples.size() < span)
        return -200;
    return toneDb(samples, samples.size() - span, samples.size(), hz, SourceRecording::rate);
}
