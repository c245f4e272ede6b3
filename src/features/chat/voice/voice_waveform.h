#pragma once

#include <QList>

namespace halvestra {

// The waveform of a voice note from every level of its recording (0..1): at most 48 values
// 0..100, each the loudest level of its stretch, so short peaks survive the reduction. No levels
// give the single value 0.
QList<int> voiceWaveform(const QList<double> &levels);

// A level 0..1 as a bar height 0..100, halves away from zero.
int waveformValue(double level);

} // namespace halvestra
