/*
 * Records real sound from PulseAudio and checks the file, the level meter and the cleanup after a
 * failure. A tone is played into a test sink, the recorder captures that sink's monitor, and each
 * level it reports is stored with a time from a shared clock. The finished file is decoded again
 * to measure its format, length, bit rate and how much of the tone is left. The failure tests use
 * recorders of their own, pointed at a sound server that goes away or does not exist.
 */
#include "platform/webrtc/native_voice_recorder.h"

#include "support/pulse_audio/media_file.h"
#include "support/pulse_audio/pulse_server.h"
#include "support/pulse_audio/test_sinks.h"
#include "support/run_sync.h"
#include "support/wait_until.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

// The same frequency is fed and then searched for in the recording, so both sides must use this
// constant.
constexpr double kToneHz = 1000;
// Half of full scale, so kFeedDb is 20 * log10(0.5), about -6.02 dB.
constexpr double kFeedVolume = 0.5;
// The fed sine's amplitude in dB below a full-scale sine.
const double kFeedDb = 20.0 * std::log10(kFeedVolume);

// A meter reading with its time on the fixture's clock, so a test can pick the readings of a given
// stretch.
struct Level
{
    qint64 atMs;
    double value;
};

// The tone's loudness over the middle of a stretch of the decoded sound, skipping the first
// second while the noise suppressor settles.
double toneDbBetween(const MediaFile &file, double fromS, double toS)
{
    // Seconds become sample indexes at the decoded file's rate, with fractions cut off.
    return toneDb(file.samples, std::size_t(fromS * MediaFile::rate),
                  std::size_t(toS * MediaFile::rate), kToneHz, MediaFile::rate);
}

// Callers only ask whether the result is empty: non-empty means this process has a recording
// stream open.
QString ourSourceOutputs()
{
    // Each stream carries the process id of its client.
    const QString all = pactl({QStringLiteral("list"), QStringLiteral("source-outputs")});
    // The closing quote belongs to the match: without it process 12 would also match 123.
    const QString mine =
        QStringLiteral("application.process.id = \"%1\"").arg(QCoreApplication::applicationPid());
    return all.contains(mine) ? mine : QString();
}

} // namespace

// Skips when GStreamer elements or the sound server are missing, so such machines report no
// failure.
class NativeVoiceRecorderTest : public ::testing::Test
{
protected:
    std::unique_ptr<TestSink> mic;
    std::unique_ptr<TestSink> out;
    std::unique_ptr<NativeVoiceRecorder> recorder;
    std::vector<Level> levels;
    QElapsedTimer clock;

    void SetUp() override
    {
        if (!NativeVoiceRecorder::missingElements().isEmpty())
            GTEST_SKIP() << "missing GStreamer elements "
                         << NativeVoiceRecorder::missingElements().join(u' ').toStdString();
        mic = std::make_unique<TestSink>(QStringLiteral("voice_mic"));
        out = std::make_unique<TestSink>(QStringLiteral("voice_out"));
        if (!mic->loaded() || !out->loaded())
            GTEST_SKIP() << "no PulseAudio server to record from";
        // A sink's monitor carries what is played into it, so feeding the sink acts as speaking
        // into the microphone.
        recorder = std::make_unique<NativeVoiceRecorder>(
            VoiceCaptureDevices{{}, mic->monitor(), out->monitor()});
        clock.start();
        QObject::connect(recorder.get(), &VoiceRecorder::levelMeasured, [this](double level) {
            levels.push_back({clock.elapsed(), level});
        });
    }
    // levels and clock are declared after recorder and would be destroyed before it. Resetting the
    // recorder here ends the connection while both still exist.
    void TearDown() override { recorder.reset(); }
};

TEST_F(NativeVoiceRecorderTest, RecordsThreeSecondsOfToneIntoAPrivateAacFileWithLevels)
{
    ToneFeeder feeder(mic->name(), kToneHz, kFeedVolume);
    ASSERT_TRUE(feeder.started());
    EXPECT_TRUE(runSync(recorder->hasPermission()));
    const QString path = recorder->newPath();
    runSync(recorder->start(path));
    // Taken after the start has completed, so setup time does not count towards the three seconds.
    const qint64 startedAt = clock.elapsed();

    // Owner only from the first moment, before a byte of sound is in it.
    const QFileInfo created(path);
    ASSERT_TRUE(created.exists());
    // Qt reports the file's owner and the current user separately, so both pairs are expected, and
    // any group or other bit fails the check.
    EXPECT_EQ(created.permissions() & 0x7777,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);

    ASSERT_TRUE(waitUntil([&] { return clock.elapsed() - startedAt >= 3000; }, 10s));
    const auto measured = std::count_if(levels.begin(), levels.end(), [&](const Level &l) {
        return l.atMs >= startedAt && l.atMs < startedAt + 3000;
    });
    // Thirty readings in 3000 ms is one about every 100 ms.
    EXPECT_NEAR(double(measured), 30.0, 2.0);
    ASSERT_FALSE(levels.empty());
    EXPECT_GT(levels.back().value, 0.5) << "the tone lifts the meter";

    // Once the tone stops the meter falls to the floor within 300 ms.
    feeder.stop();
    const qint64 silentFrom = clock.elapsed();
    ASSERT_TRUE(waitUntil([&] { return !levels.empty() && levels.back().value == 0.0; }, 5s));
    // Zeros from before the tone stopped do not count. The five seconds above only limit the wait;
    // the real bound is the 300 ms checked below.
    const auto firstZero = std::find_if(levels.begin(), levels.end(), [&](const Level &l) {
        return l.atMs >= silentFrom && l.value == 0.0;
    });
    ASSERT_NE(firstZero, levels.end());
    EXPECT_LE(firstZero->atMs - silentFrom, 300);

    const std::optional<QString> stopped = runSync(recorder->stop());
    // Includes the time stop() takes, which the tolerance on the file's length has to absorb.
    const double recordedS = double(clock.elapsed() - startedAt) / 1000.0;
    ASSERT_EQ(stopped, path);

    const MediaFile file = MediaFile::read(path);
    EXPECT_TRUE(file.streamCaps.contains(QStringLiteral("mpegversion=(int)4")))
        << file.streamCaps.toStdString();
    EXPECT_TRUE(file.streamCaps.contains(QStringLiteral("profile=(string)lc")));
    EXPECT_TRUE(file.streamCaps.contains(QStringLiteral("rate=(int)44100")));
    EXPECT_TRUE(file.streamCaps.contains(QStringLiteral("channels=(int)1")));
    EXPECT_NEAR(file.seconds(), recordedS, 0.15);
    // Bytes to bits per second: 40,000 bytes over 5 s is 64,000. The container's own bytes are
    // included, and ten percent either way is accepted.
    const double bitRate = double(QFileInfo(path).size()) * 8.0 / file.seconds();
    EXPECT_NEAR(bitRate, 64000.0, 6400.0);
    EXPECT_EQ(QFileInfo(path).permissions() & 0x7777,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);

    // The tone is in the file, lowered by the noise suppressor by at least 6 dB.
    const double recordedDb = toneDbBetween(file, 1.0, 2.5);
    EXPECT_GT(recordedDb, -40.0) << "the tone is in the recording";
    EXPECT_LE(recordedDb, kFeedDb - 6.0);
    recorder->remove(path);
}

TEST_F(NativeVoiceRecorderTest, CancelLeavesNoFileAndNoStream)
{
    ToneFeeder feeder(mic->name(), kToneHz, kFeedVolume);
    const QString path = recorder->newPath();
    runSync(recorder->start(path));
    // Three readings show that sound is flowing, so the cancel hits a running recording.
    ASSERT_TRUE(waitUntil([&] { return levels.size() >= 3; }, 10s));
    // Proves that the lookup finds the stream, or the empty result after the cancel would mean
    // nothing.
    ASSERT_FALSE(ourSourceOutputs().isEmpty());

    runSync(recorder->cancel());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(waitUntil([&] { return ourSourceOutputs().isEmpty(); }, 5s));
    // Nothing to stop afterwards.
    EXPECT_EQ(runSync(recorder->stop()), std::nullopt);
}

TEST_F(NativeVoiceRecorderTest, ASoundServerGoneMidRecordingFailsTheStopAndLeavesNoFile)
{
    if (!PulseServer::available())
        GTEST_SKIP() << "no PulseAudio to start";
    // A server of its own, so that stopping it does not take away the one behind the fixture's
    // sinks.
    PulseServer throwaway;
    ASSERT_TRUE(throwaway.start());
    QProcessEnvironment env;
    throwaway.addTo(env);
    const auto tone = throwaway.playTone(QStringLiteral("micfeed"), kToneHz);
    NativeVoiceRecorder onThrowaway(VoiceCaptureDevices{env.value(QStringLiteral("PULSE_SERVER")),
                                                        QStringLiteral("mic"),
                                                        QStringLiteral("ring_sink.monitor")});
    int heard = 0;
    QObject::connect(&onThrowaway, &VoiceRecorder::levelMeasured, [&](double) { ++heard; });
    const QString path = onThrowaway.newPath();
    runSync(onThrowaway.start(path));
    ASSERT_TRUE(waitUntil([&] { return heard >= 3; }, 10s));

    throwaway.stop();
    // The loss has to surface as an exception from stop(), not as the path of a cut-off file.
    EXPECT_THROW(runSync(onThrowaway.stop()), VoiceRecorderError);
    EXPECT_FALSE(QFile::exists(path));
    tone->kill();
    tone->waitForFinished();
}

TEST_F(NativeVoiceRecorderTest, AMissingInputFailsTheStartAndLeavesNoFile)
{
    // The monitors are valid and only the server's socket is missing, so the failure comes from
    // the connection.
    NativeVoiceRecorder nowhere(VoiceCaptureDevices{QStringLiteral("unix:/nonexistent/pulse.sock"),
                                                    mic->monitor(), out->monitor()});
    const QString path = nowhere.newPath();
    EXPECT_THROW(runSync(nowhere.start(path)), VoiceRecorderError);
    EXPECT_FALSE(QFile::exists(path));
}
