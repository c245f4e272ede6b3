/*
 * Plays a recording from a fake PBX through the native player into a PulseAudio null sink and
 * judges the result by ear: the sink's monitor is recorded and its loudness measured. The
 * recording grows only while Qt delivers the recorder's output, so the tests poll the level and
 * the controllers' state instead of sleeping. The fixture builds sink, player, signed-in app and
 * fake PBX in that order, and its tests drive playback and deletion through the app's own
 * controllers. The last test needs no sink and checks how the player treats its folder on disk.
 */
#include "features/voicemail/voicemail_controller.h"
#include "features/voicemail/voicemail_playback_controller.h"
#include "platform/audio/native_voicemail_player.h"

#include "played_sound.h"

#include "support/account_fixture/signed_in_app.h"
#include "support/fake_pbx/fake_pbx_voicemail.h"
#include "support/run_sync.h"
#include "support/wait_until.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

// Blocks for at most ten seconds. The output comes back even when the program failed, so a caller
// that depends on success has to pass ok, which is true only for a normal exit with code 0.
QString run(const QString &program, const QStringList &arguments, bool *ok = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    const bool done = process.waitForFinished(10000) &&
                      process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (ok)
        *ok = done;
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// A null sink of this test's own in the environment's PulseAudio, and a recording of its
// monitor (8 kHz mono 16-bit) that the test reads as it grows.
class RecordedSink
{
public:
    RecordedSink()
    {
        // Fails when no PulseAudio server answers. Leaving early keeps m_ready false, which SetUp
        // turns into a skipped test, not a failed one.
        bool ok = false;
        run("pactl", {"info"}, &ok);
        if (!ok)
            return;
        // The process id keeps the sinks of test processes running side by side apart.
        m_name = QStringLiteral("voicemail_test_%1").arg(QCoreApplication::applicationPid());
        // pactl prints the index of the module it loaded; it is kept because unloading needs it.
        m_module = run(
            "pactl", {"load-module", "module-null-sink", "sink_name=" + m_name, "rate=48000"}, &ok);
        if (!ok)
            return;
        // One channel of 16-bit samples at 8000 Hz is 8 samples or 16 bytes per millisecond.
        // recentLevel() and recordedMs() count on exactly that, so the format and their factors
        // must change together.
        m_recorder.start("parec", {"-d", m_name + ".monitor", "--format=s16le", "--rate=8000",
                                   "--channels=1", "--raw", "--latency-msec=20"});
        m_ready = m_recorder.waitForStarted(5000);
        QObject::connect(&m_recorder, &QProcess::readyReadStandardOutput,
                         [this] { m_samples.append(m_recorder.readAllStandardOutput()); });
    }
    ~RecordedSink()
    {
        // The recorder has to be gone before the members are: m_samples is destroyed ahead of
        // m_recorder, and the connected lambda appends to it. Killing it first also ends the
        // reading of the monitor before the sink is unloaded.
        m_recorder.kill();
        m_recorder.waitForFinished(3000);
        if (!m_module.isEmpty())
            run("pactl", {"unload-module", m_module});
    }

    bool ready() const { return m_ready; }
    QByteArray deviceId() const { return m_name.toUtf8(); }
    // The loudness (RMS, 0..1) of the last stretch recorded.
    double recentLevel(std::chrono::milliseconds stretch = 100ms) const
    {
        // A stretch of 100 ms asks for 800 samples; a younger recording gives what it has. With no
        // samples at all the level is 0, which avoids dividing by zero below.
        const qsizetype count = std::min<qsizetype>(m_samples.size() / 2, stretch.count() * 8);
        if (count == 0)
            return 0;
        double sum = 0;
        // A chunk can end in the middle of a sample, so the end is rounded down to a whole one:
        // 1601 bytes give 800 samples ending at byte 1600.
        const char *end = m_samples.constData() + (m_samples.size() / 2) * 2;
        for (qsizetype i = 0; i < count; ++i) {
            // Walks backwards from the newest sample. Dividing by 32768 maps the 16-bit range to
            // -1..1.
            const double v = qFromLittleEndian<qint16>(end - 2 * (i + 1)) / 32768.0;
            sum += v * v;
        }
        return std::sqrt(sum / count);
    }
    qsizetype recordedMs() const { return m_samples.size() / 16; }

private:
    QString m_name;
    QString m_module;
    QProcess m_recorder;
    QByteArray m_samples;
    bool m_ready = false;
};

// The two limits lie a factor of ten apart, so a level in between counts as neither tone nor
// quiet.
constexpr double kToneLevel = 0.1; // the tone's RMS is about 0.35
constexpr double kQuiet = 0.01;

} // namespace

class VoicemailAudioTest : public ::testing::Test
{
protected:
    std::unique_ptr<RecordedSink> sink;
    std::shared_ptr<NativeVoicemailPlayer> native;
    std::unique_ptr<SignedInApp> app;
    std::unique_ptr<FakePbxVoicemail> pbx;

    // A skip here leaves out the test body, but gtest still runs TearDown, with whatever has been
    // created so far.
    void SetUp() override
    {
        sink = std::make_unique<RecordedSink>();
        if (!sink->ready())
            GTEST_SKIP() << "no PulseAudio server to play into";
        // The new sink shows up among the outputs once Qt has heard of it.
        if (!qtListsOutput(sink->deviceId()))
            GTEST_SKIP() << "Qt Multimedia does not list the test's sink";
        native = std::make_shared<NativeVoicemailPlayer>(sink->deviceId());
        // The override hands out the fixture's own player, so a test can ask it for the
        // recording's path while the controllers play through it. The player must exist before the
        // provider is first read.
        app = std::make_unique<SignedInApp>(
            std::vector<ProviderOverride>{voicemailPlayerProvider.overrideWith(
                [this](Ref &) -> std::shared_ptr<VoicemailPlayer> { return native; })});
        pbx = std::make_unique<FakePbxVoicemail>(app->pbx);
        pbx->mailboxes = {FakePbxVoicemail::mailbox("own", "Anna Nowak", "101", true)};
        // Three seconds of tone, then one of silence.
        pbx->items = {FakePbxVoicemail::message("v/1", "own", "Jan Kowalski", "102",
                                                "2026-03-02T08:00:00Z", 4, false)};
        pbx->recordings.insert("v/1", FakePbxVoicemail::toneThenSilence(3000, 1000));
        app->signIn();
        runSync(voicemail()->load());
    }
    void TearDown() override
    {
        // The app is missing when SetUp skipped. Otherwise playback stops while the container and
        // the player are both still there.
        if (app)
            playback()->stop();
        // Reverse order of creation: the fake was built on the app's PBX, and the sink goes last
        // because the player sends its sound there.
        pbx.reset();
        app.reset();
        native.reset();
        sink.reset();
    }

    VoicemailController *voicemail() { return app->container->read(voicemailProvider); }
    VoicemailPlaybackController *playback()
    {
        return app->container->read(voicemailPlaybackProvider);
    }
    VoicemailMessage message() { return voicemail()->state().list->items.first(); }
    // Tone passes soon after it starts: about 8 ms of it in the 100 ms window already give 0.35 *
    // sqrt(0.08), roughly 0.1.
    bool toneHeard()
    {
        return waitUntil([&] { return sink->recentLevel() > kToneLevel; }, 5s);
    }
    // The longer window has to be free of tone almost entirely. A single millisecond of it in 200
    // still gives 0.35 * sqrt(1/200), about 0.025, which is above the limit.
    bool quiet()
    {
        return waitUntil([&] { return sink->recentLevel(200ms) < kQuiet; }, 5s);
    }
};

TEST_F(VoicemailAudioTest, PlaysAudiblyPausesResumesAndEndsPausedAtZero)
{
    // runSync returns once the toggle has finished, so phase and waveform can be checked at once,
    // while the sound itself has to be waited for.
    runSync(playback()->toggle(message()));
    EXPECT_EQ(playback()->state().phase, VoicemailPlayback::playing);
    EXPECT_EQ(playback()->state().waveform.size(), 48);
    ASSERT_TRUE(toneHeard()) << "level " << sink->recentLevel();
    ASSERT_TRUE(waitUntil([&] { return voicemail()->state().list->items.first().heard; }));

    // The recording sits in a private file while it plays.
    const QFileInfo file(native->recordingPath());
    ASSERT_TRUE(file.exists());
    // Each hex digit of the mask is one class: owner, user, group, other. Comparing all four for
    // equality also proves that group and others have no rights; Qt reports the owner's rights a
    // second time as those of the current user.
    EXPECT_EQ(file.permissions() & 0x7777,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    const QFileInfo folder(file.absolutePath());
    EXPECT_EQ(folder.permissions() & 0x7777, QFile::ReadOwner | QFile::WriteOwner |
                                                 QFile::ExeOwner | QFile::ReadUser |
                                                 QFile::WriteUser | QFile::ExeUser);
    EXPECT_NE(file.absolutePath(), QDir::tempPath()); // not the shared temporary folder

    // Half a second in, the position to be kept by the pause is clearly different from zero.
    ASSERT_TRUE(waitUntil([&] { return playback()->state().position >= 500ms; }));
    runSync(playback()->toggle(message()));
    EXPECT_EQ(playback()->state().phase, VoicemailPlayback::paused);
    ASSERT_TRUE(quiet()) << "level " << sink->recentLevel(200ms);
    const auto pausedAt = playback()->state().position;

    runSync(playback()->toggle(message()));
    ASSERT_TRUE(toneHeard());
    // Resumed where it paused, not from the start.
    ASSERT_TRUE(waitUntil([&] { return playback()->state().position > pausedAt; }));
    EXPECT_GE(playback()->state().position, pausedAt);

    // Reaching the end gives the same phase as a pause by hand; the position back at zero tells
    // them apart. The message stays selected, so it can be played again.
    ASSERT_TRUE(
        waitUntil([&] { return playback()->state().phase == VoicemailPlayback::paused; }, 10s));
    EXPECT_EQ(playback()->state().position, 0ms);
    EXPECT_EQ(playback()->state().messageId, QString("v/1"));
    ASSERT_TRUE(quiet());

    playback()->stop();
    // Asks the disk afresh by path, because a QFileInfo may answer from what it cached while the
    // file was there.
    EXPECT_FALSE(QFile::exists(file.absoluteFilePath()));
    EXPECT_TRUE(native->recordingPath().isEmpty());
}

TEST_F(VoicemailAudioTest, FasterRateEndsSooner)
{
    std::vector<qint64> durations;
    // The normal rate runs first as the measure for the faster one. The rate is switched while
    // nothing plays, so it has to carry over into the next toggle.
    for (bool fast : {false, true}) {
        if (fast)
            playback()->toggleRate();
        QElapsedTimer clock;
        clock.start();
        runSync(playback()->toggle(message()));
        ASSERT_TRUE(toneHeard());
        ASSERT_TRUE(
            waitUntil([&] { return playback()->state().phase == VoicemailPlayback::paused; }, 10s));
        // The time covers loading and the closing second of silence too, since the phase changes
        // only at the end of the recording: about 4 s at the normal rate.
        durations.push_back(clock.elapsed());
        playback()->stop();
    }
    // Clearly sooner, not by a hair: the faster run takes about two thirds of the time.
    EXPECT_LT(durations[1], durations[0] * 0.9) << durations[1] << " ms vs " << durations[0];
}

TEST_F(VoicemailAudioTest, DeletedWithUndoThenForGood)
{
    runSync(playback()->toggle(message()));
    ASSERT_TRUE(toneHeard());
    // A copy, because message() reads the first item of the list and has nothing to return once
    // the deletion has gone through.
    const VoicemailMessage playing = message();
    playback()->stopIf(playing.id);
    voicemail()->remove(playing);
    EXPECT_TRUE(voicemail()->state().visible().isEmpty());
    ASSERT_TRUE(quiet());
    voicemail()->undoDelete(playing.id);
    // Moves the app's clock past the time allowed for undo without waiting for it. If the undo had
    // left the deletion pending, the request would go out now.
    app->clock->advance(6s);
    QCoreApplication::processEvents();
    EXPECT_EQ(voicemail()->state().visible().size(), 1);
    EXPECT_TRUE(pbx->requestLog().filter("DELETE").isEmpty());

    voicemail()->remove(playing);
    app->clock->advance(6s);
    ASSERT_TRUE(waitUntil([&] { return voicemail()->state().list->items.isEmpty(); }));
    // Exactly one request in the whole test, with the slash of the id "v/1" escaped as %2F so that
    // it stays a single path segment.
    EXPECT_EQ(pbx->requestLog().filter("DELETE"),
              QStringList{"DELETE /api/v1/mobile/voicemail/v%2F1"});
}

TEST(NativeVoicemailPlayerTest, LeftOversAreSweptAndPlantedLinksAreNotFollowed)
{
    const QString folder = NativeVoicemailPlayer::recordingFolder();
    // Named like a recording that an earlier run left behind; constructing a player is enough to
    // remove it.
    QFile leftover(folder + "/voicemail-abc123.wav");
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.close();
    NativeVoicemailPlayer player;
    EXPECT_FALSE(leftover.exists());

    // A folder another hand made readable is closed again before anything is written into it.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                      QFile::ReadOther | QFile::ExeOther);
    player.play("v", FakePbxVoicemail::toneThenSilence(100, 0), 0ms);
    EXPECT_EQ(QFileInfo(folder).permissions() & 0x7777, QFile::ReadOwner | QFile::WriteOwner |
                                                            QFile::ExeOwner | QFile::ReadUser |
                                                            QFile::WriteUser | QFile::ExeUser);
    // Kept to compare with the second play, which must replace both the name and the file even for
    // the same message id.
    const QString first = player.recordingPath();
    player.play("v", FakePbxVoicemail::toneThenSilence(100, 0), 0ms);
    // A new random name each time; the previous file is gone.
    EXPECT_NE(player.recordingPath(), first);
    EXPECT_FALSE(QFile::exists(first));
    player.stop();

    // A link in place of the folder is refused.
    QDir(folder).removeRecursively();
    const QString elsewhere = QDir::tempPath() + "/voicemail-link-target";
    QDir().mkpath(elsewhere);
    // The folder's path now leads to a directory elsewhere, so writing through it would put the
    // recording outside the player's own folder.
    ASSERT_TRUE(QFile::link(elsewhere, folder));
    EXPECT_THROW(player.play("v", FakePbxVoicemail::toneThenSilence(100, 0), 0ms),
                 VoicemailPlayerError);
    // Removes the link itself and not what it points to; the target directory is cleared
    // separately.
    QFile::remove(folder);
    QDir(elsewhere).removeRecursively();
}
