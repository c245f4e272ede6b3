#pragma once

#include <QByteArray>

namespace halvestra {

// The ring, generated: 3 s of 16-bit mono PCM at 16 kHz in a RIFF WAV file of 96,044 bytes.
// Two 0.4-s bursts of 440 + 480 Hz with 20-ms ramps, 0.2 s apart, then 2 s of silence, so
// that played in a loop it gives the ring cadence.
QByteArray ringtoneWav();

} // namespace halvestra
