// The voicemail waveform of a 5-minute recording (16-bit, 48 kHz, mono: 14.4 million samples,
// about 29 MB), computed in one pass as playback does on the UI thread. Aim: under 5 ms in the
// optimised build.

#include "features/voicemail/voicemail_waveform.h"

#include <QtEndian>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

QByteArray fiveMinuteRecording()
{
    constexpr quint32 rate = 48000;
    constexpr quint32 samples = rate * 300;
    QByteArray wav(44 + qsizetype(samples) * 2, Qt::Uninitialized);
    char *p = wav.data();
    const auto put32 = [&](qsizetype at, quint32 v) { qToLittleEndian(v, p + at); };
    const auto put16 = [&](qsizetype at, quint16 v) { qToLittleEndian(v, p + at); };
    memcpy(p, "RIFF", 4);
    put32(4, quint32(wav.size() - 8));
    memcpy(p + 8, "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);
    put16(22, 1);
    put32(24, rate);
    put32(28, rate * 2);
    put16(32, 2);
    put16(34, 16);
    memcpy(p + 36, "data", 4);
    put32(40, samples * 2);
    for (quint32 i = 0; i < samples; ++i) {
        // A speaking voice of sorts: a tone whose loudness drifts over seconds.
        const double level = 0.2 + 0.6 * std::abs(std::sin(i / double(rate) * 0.7));
        const auto value = qint16(level * 32767 * std::sin(i * 0.0575));
        qToLittleEndian(value, p + 44 + qsizetype(i) * 2);
    }
    return wav;
}

void BM_VoicemailWaveformFiveMinutes(benchmark::State &state)
{
    static const QByteArray recording = fiveMinuteRecording();
    for (auto _ : state) {
        QList<double> bars = halvestra::voicemailWaveform(recording);
        benchmark::DoNotOptimize(bars);
    }
    state.SetBytesProcessed(qint64(state.iterations()) * recording.size());
}
BENCHMARK(BM_VoicemailWaveformFiveMinutes)->Unit(benchmark::kMillisecond);

} // namespace
