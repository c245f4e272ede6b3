/*
 * Synthesizes the ring in memory: sampleAt gives the wave's value at one sample index, and
 * ringtoneWav writes the header and then each value as a little-endian 16-bit integer. The
 * header's sizes come from the same constants as the loop, so the two agree.
 */
#include "features/desktop/ringtone_wav.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace halvestra {

namespace {

constexpr int sampleRate = 16000;
constexpr int sampleCount = 48000;
constexpr int dataBytes = sampleCount * 2;

void append32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

void append16(QByteArray &out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

double sampleAt(int i)
{
    const double t = static_cast<double>(i) / sampleRate;
    double u = 0;
    if (t < 0.4)
        u = t;
    else if (t >= 0.4 + 0.2 && t < 1.0)
        u = (t - 0.4) - 0.2;
    else
        return 0;
    // Ramps up over a burst's first 0.02 s and down over its last, which avoids clicks: u = 0.01
    // gives 0.5, u = 0.2 gives 1.
    const double envelope = std::min(1.0, std::min(u, 0.4 - u) / 0.02);
    constexpr double tau = 2 * std::numbers::pi;
    // Each sine is scaled by at most 0.25, so the sum stays within 0.5 of zero and fits 16 bits.
    return (envelope * 0.25) * (std::sin(tau * 440 * t) + std::sin(tau * 480 * t));
}

} // namespace

QByteArray ringtoneWav()
{
    QByteArray out;
    out.reserve(44 + dataBytes);
    out.append("RIFF", 4);
    // The RIFF size leaves out its own 8-byte head: 36 + 96000 = 96036.
    append32(out, 36 + dataBytes);
    out.append("WAVE", 4);
    out.append("fmt ", 4);
    append32(out, 16);
    append16(out, 1); // PCM
    append16(out, 1); // one channel
    append32(out, sampleRate);
    append32(out, sampleRate * 2);
    append16(out, 2);
    append16(out, 16);
    out.append("data", 4);
    append32(out, dataBytes);
    for (int i = 0; i < sampleCount; ++i) {
        // std::round takes halves away from zero.
        const auto sample = static_cast<qint16>(std::round(sampleAt(i) * 32767));
        append16(out, static_cast<quint16>(sample));
    }
    return out;
}

} // namespace halvestra
