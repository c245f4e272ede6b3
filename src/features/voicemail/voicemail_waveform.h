#pragma once

#include <QByteArray>
#include <QList>

namespace halvestra {

inline constexpr int kVoicemailWaveformBars = 48;

// The 48 peak bars (0..1, the loudest 1.0) of a 16-bit PCM WAV file, or an empty list for
// anything else (too short, not RIFF, another sample size, fewer than 48 samples). One pass over
// the samples; chunk sizes are never trusted beyond the bytes present.
QList<double> voicemailWaveform(const QByteArray &wav);

} // namespace halvestra
