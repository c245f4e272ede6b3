/*
 * Shrinks a recording's levels to a short row of bar heights by cutting them into nearly equal
 * stretches and keeping each peak.
 */
#include "features/chat/voice/voice_waveform.h"

#include <algorithm>
#include <cmath>

namespace halvestra {

namespace {

constexpr qsizetype kMaxValues = 48;

} // namespace

int waveformValue(double level)
{
    if (std::isnan(level))
        return 0;
    return int(std::round(std::clamp(level, 0.0, 1.0) * 100.0));
}

QList<int> voiceWaveform(const QList<double> &levels)
{
    const qsizetype n = levels.size();
    if (n == 0)
        return {0};
    const qsizetype count = std::min(n, kMaxValues);
    QList<int> values;
    values.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        // Each stretch ends where the next begins: 100 levels in 48 stretches start with levels 0
        // and 1 and end with 97 to 99.
        const qsizetype start = i * n / count;
        const qsizetype end = std::max(start + 1, (i + 1) * n / count);
        double peak = levels[start];
        for (qsizetype j = start + 1; j < end; ++j)
            peak = std::max(peak, levels[j]);
        values.append(waveformValue(peak));
    }
    return values;
}

} // namespace halvestra
