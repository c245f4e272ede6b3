/*
 * Reduces a WAV recording to a fixed number of loudness bars. voicemailWaveform() walks the chunks
 * to the sample data, bars() takes the peak of each equal slice and scales the loudest to 1, and
 * sampleRange() finds a slice's extremes. Input that is no RIFF file, not 16-bit or too short
 * gives an empty list, not an error.
 */
#include "features/voicemail/voicemail_waveform.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

namespace halvestra {

namespace {

quint32 readU32(const uchar *p)
{
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

quint16 readU16(const uchar *p)
{
    return qFromLittleEndian<quint16>(p);
}

bool isId(const uchar *p, const char (&id)[5])
{
    return std::equal(p, p + 4, reinterpret_cast<const uchar *>(id));
}

struct SampleRange
{
    qint16 low = 0;
    qint16 high = 0;
};

// The lowest and the highest of `count` little-endian samples. Lanes of a fixed width let -O2
// turn the inner loop into vector min/max; a loop of unknown length stays one sample at a time.
SampleRange sampleRange(const uchar *samples, qint64 count)
{
    constexpr int lanes = 64;
    // Both start at 0, so the low is never above 0 and the high never below it. Of 100 samples,
    // one block takes 64 and the tail loop the other 36.
    std::array<qint16, lanes> lows{};
    std::array<qint16, lanes> highs{};
    qint64 i = 0;
    for (; i + lanes <= count; i += lanes) {
        std::array<qint16, lanes> block;
        std::memcpy(block.data(), samples + 2 * i, sizeof block);
        for (int k = 0; k < lanes; ++k) {
            const qint16 sample = qFromLittleEndian(block[k]);
            lows[k] = std::min(lows[k], sample);
            highs[k] = std::max(highs[k], sample);
        }
    }
    SampleRange range{*std::min_element(lows.begin(), lows.end()),
                      *std::max_element(highs.begin(), highs.end())};
    for (; i < count; ++i) {
        const auto sample = qFromLittleEndian<qint16>(samples + 2 * i);
        range.low = std::min(range.low, sample);
        range.high = std::max(range.high, sample);
    }
    return range;
}

QList<double> bars(const uchar *samples, qint64 count)
{
    // Rounded down: with 48 bars, 100 samples give 2 per bar and the last 4 are left out.
    const qint64 perBar = count / kVoicemailWaveformBars;
    QList<double> peaks(kVoicemailWaveformBars, 0.0);
    double loudest = 0.0;
    for (int bar = 0; bar < kVoicemailWaveformBars; ++bar) {
        const SampleRange range = sampleRange(samples + 2 * bar * perBar, perBar);
        // Negated as an int, because the opposite of the lowest sample, 32768, does not fit in 16
        // signed bits.
        const int peak = std::max(int(range.high), -int(range.low));
        peaks[bar] = peak / 32768.0;
        loudest = std::max(loudest, peaks[bar]);
    }
    // Silence keeps its zero bars, as dividing by 0 would give NaN.
    if (loudest == 0.0)
        return peaks;
    for (double &value : peaks)
        value /= loudest;
    return peaks;
}

} // namespace

QList<double> voicemailWaveform(const QByteArray &wav)
{
    const qint64 length = wav.size();
    if (length < 44)
        return {};
    const auto *bytes = reinterpret_cast<const uchar *>(wav.constData());
    if (!isId(bytes, "RIFF"))
        return {};
    std::optional<int> bitsPerSample;
    // 64-bit offsets: a chunk size near 4 GiB must not wrap the walk back into the file.
    qint64 p = 12;
    while (p + 8 <= length) {
        const qint64 size = readU32(bytes + p + 4);
        if (isId(bytes + p, "fmt ") && p + 24 <= length) {
            bitsPerSample = readU16(bytes + p + 22);
        } else if (isId(bytes + p, "data")) {
            // Also catches a data chunk that comes before the format chunk: an empty optional is
            // not equal to 16.
            if (bitsPerSample != 16)
                return {};
            const qint64 start = p + 8;
            // A size that claims more than the file holds is cut to the bytes that are there.
            const qint64 end = std::clamp(start + size, start, length);
            const qint64 count = (end - start) / 2;
            if (count < kVoicemailWaveformBars)
                return {};
            return bars(bytes + start, count);
        }
        // Chunks are padded to an even length: a size of 5 moves on by 14 bytes.
        p += 8 + size + (size % 2);
    }
    return {};
}

} // namespace halvestra
