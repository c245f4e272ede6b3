#include "features/voicemail/voicemail_waveform.h"

#include "support/fake_pbx/fake_pbx_voicemail.h"

#include <QtEndian>

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

void putU32(QByteArray &bytes, qsizetype at, quint32 value)
{
    qToLittleEndian(value, bytes.data() + at);
}

void appendU32(QByteArray &bytes, quint32 value)
{
    char le[4];
    qToLittleEndian(value, le);
    bytes.append(le, 4);
}

// A WAV file with the given sample size, the samples as written, and optional chunks before
// "data".
QByteArray wav(const QList<qint16> &samples, quint16 bits = 16, const QByteArray &extraChunk = {})
{
    QByteArray bytes("RIFF\0\0\0\0WAVEfmt ", 16);
    appendU32(bytes, 16);
    const char format[] = {1, 0, 1, 0, char(0x80), char(0xBB), 0, 0, 0, 0, 0, 0, 2, 0};
    bytes.append(format, sizeof format);
    bytes.append(char(bits & 0xFF)).append(char(bits >> 8));
    bytes.append(extraChunk);
    bytes.append("data");
    appendU32(bytes, quint32(samples.size() * 2));
    for (qint16 sample : samples) {
        char le[2];
        qToLittleEndian(sample, le);
        bytes.append(le, 2);
    }
    putU32(bytes, 4, quint32(bytes.size() - 8));
    return bytes;
}

QList<qint16> ramp(int count, int peak)
{
    QList<qint16> samples;
    for (int i = 0; i < count; ++i)
        samples << qint16((i % 48 + 1) * peak / 48);
    return samples;
}

} // namespace

TEST(VoicemailWaveformTest, TableOfFiles)
{
    const QByteArray fortyEight = wav(QList<qint16>(48, 1000));
    QByteArray oversized = wav(ramp(96, 9600));
    putU32(oversized, oversized.indexOf("data") + 4, 0xFFFFFFF0u); // far beyond the file
    QByteArray huge = wav({}, 16, QByteArray("junk\xF8\xFF\xFF\xFF", 8));
    QByteArray notRiff = fortyEight;
    notRiff[0] = 'X';
    struct Case
    {
        const char *what;
        QByteArray bytes;
        qsizetype bars;
    };
    const std::vector<Case> cases{
        {"empty", QByteArray(), 0},
        {"44 bytes, empty data", wav({}), 0},
        {"47 samples", wav(QList<qint16>(47, 1000)), 0},
        {"48 samples", fortyEight, 48},
        {"not RIFF", notRiff, 0},
        {"8-bit", wav(QList<qint16>(96, 1000), 8), 0},
        {"24-bit", wav(QList<qint16>(96, 1000), 24), 0},
        {"data size beyond the file", oversized, 48},
        {"a chunk claiming nearly 4 GiB", huge, 0},
        {"odd chunk before data", wav(ramp(96, 9600), 16, QByteArray("pad \x03\0\0\0abc\0", 12)),
         48},
        {"no data chunk", fortyEight.left(fortyEight.indexOf("data")), 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(voicemailWaveform(c.bytes).size(), c.bars) << c.what;
}

TEST(VoicemailWaveformTest, PeaksAreNormalisedToTheLoudestBar)
{
    // Silence: 48 zeros, no division.
    EXPECT_EQ(voicemailWaveform(wav(QList<qint16>(480, 0))), QList<double>(48, 0.0));

    // One sample per bar: bar i holds i * 256, the loudest (16384 at the middle bar) is 1.0.
    QList<qint16> samples;
    for (int i = 0; i < 48; ++i)
        samples << qint16(i == 24 ? 16384 : -i * 256);
    const QList<double> bars = voicemailWaveform(wav(samples));
    ASSERT_EQ(bars.size(), 48);
    EXPECT_DOUBLE_EQ(bars[24], 1.0);
    EXPECT_DOUBLE_EQ(bars[12], 12 * 256 / 16384.0);
    EXPECT_DOUBLE_EQ(bars[0], 0.0);

    // -32768 counts as the full scale; samples after the first 48 * b are not used.
    QList<qint16> extremes(96, 100);
    extremes[0] = -32768;
    extremes << qint16(32767); // the 97th sample, beyond 48 * 2
    const QList<double> clipped = voicemailWaveform(wav(extremes));
    EXPECT_DOUBLE_EQ(clipped[0], 1.0);
    EXPECT_DOUBLE_EQ(clipped[47], 100 / 32768.0);
}

TEST(VoicemailWaveformTest, ToneThenSilenceOfTheFixture)
{
    const QList<double> bars = voicemailWaveform(FakePbxVoicemail::toneThenSilence(1000, 1000));
    ASSERT_EQ(bars.size(), 48);
    EXPECT_DOUBLE_EQ(bars.first(), 1.0);
    EXPECT_DOUBLE_EQ(bars.last(), 0.0);
}

TEST(VoicemailWaveformTest, EverySampleOfABarCountsWhereverItSits)
{
    // 100 samples a bar: the first 64 are read in blocks, the last 36 one by one. A peak in
    // either part, at its edges included, sets its bar.
    constexpr int perBar = 100;
    for (const int at : {0, 63, 64, 99}) {
        QList<qint16> samples(48 * perBar, 10);
        samples[5 * perBar + at] = -20000;
        samples[30 * perBar + at] = 16000;
        const QList<double> bars = voicemailWaveform(wav(samples));
        ASSERT_EQ(bars.size(), 48) << at;
        EXPECT_DOUBLE_EQ(bars[5], 1.0) << at;
        EXPECT_DOUBLE_EQ(bars[30], 16000 / 20000.0) << at;
        EXPECT_DOUBLE_EQ(bars[6], 10 / 20000.0) << at;
    }
}
