/*
 * Drives voice recordings from start to finish, cancel or failure, with a scripted recorder and a
 * clock that the tests advance by hand. A start goes through the controller to the recorder, which
 * names the file; ticks then add length, level signals add loudness, and finish() hands back a
 * RecordedVoice or nothing. Tests compare the state with a default VoiceRecordingState to see that
 * a recording ended, and check the file separately, since the state says nothing about the disk.
 */
#include "support/voice/voice_notes_fixture.h"

#include "features/chat/voice/voice_waveform.h"

#include "support/run_sync.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

const QString kKey = QStringLiteral("conv-1");
// Begins with the whole of kKey, so activeFor() has to compare complete keys; a prefix match would
// take a thread's recording for the conversation's own.
const QString kThreadKey = QStringLiteral("conv-1/thread/m-9");

} // namespace

class VoiceRecordingTest : public VoiceNotesTest
{
protected:
    // Returns the path the recorder is writing, which tests still need after finish() or cancel()
    // has reset the state. A failed expectation here does not stop the calling test.
    QString startRecording(const QString &key = kKey)
    {
        EXPECT_EQ(runSync(recording()->start(key)), VoiceStartResult::started);
        EXPECT_EQ(recording()->state().phase, VoiceRecordingPhase::recording);
        return recorder->recording;
    }
    void ticks(int count)
    {
        for (int i = 0; i < count; ++i)
            clock->advance(VoiceRecordingController::tick);
    }
};

TEST_F(VoiceRecordingTest, KeepsARecordingOfHalfASecondAndDeletesAShorterOne)
{
    struct Case
    {
        int ticks;
        bool kept;
    };
    // A tick is worth 100 ms, so four make 400 ms and five exactly 500 ms: half a second itself is
    // kept.
    for (const Case c : {Case{4, false}, Case{5, true}, Case{12, true}}) {
        SCOPED_TRACE(c.ticks);
        const QString file = startRecording();
        ticks(c.ticks);
        const std::optional<RecordedVoice> voice = runSync(recording()->finish());
        EXPECT_EQ(recording()->state(), VoiceRecordingState{});
        ASSERT_EQ(voice.has_value(), c.kept);
        EXPECT_EQ(QFile::exists(file), c.kept);
        if (!c.kept)
            continue;
        EXPECT_EQ(voice->path, file);
        EXPECT_EQ(voice->durationMs, c.ticks * 100);
        EXPECT_EQ(voice->sizeBytes, QFile(file).size());
        EXPECT_EQ(voice->waveform, QList<int>{0}); // no levels came
        recorder->remove(file);
    }
}

TEST_F(VoiceRecordingTest, StopsAtTheLimitAndTheNextFinishReturnsThatRecording)
{
    struct Case
    {
        qint64 limitMs;
        int ticksBeforeLowering; // -1: the limit is never lowered
        qint64 loweredTo;
        qint64 expectedMs;
    };
    // The first row runs the whole limit: 300000 ms is 3000 ticks, taken as 2999 and then one
    // more. The second records 2000 ms before the limit drops to 1500; the next tick stops it, and
    // the length is reported as 1500, the limit, not the time that passed.
    for (const Case c : {Case{300000, -1, 0, 300000}, Case{300000, 20, 1500, 1500}}) {
        SCOPED_TRACE(c.expectedMs);
        setLimit(c.limitMs);
        const QString file = startRecording();
        if (c.ticksBeforeLowering >= 0) {
            ticks(c.ticksBeforeLowering);
            setLimit(c.loweredTo);
            ticks(1);
        } else {
            ticks(2999);
            EXPECT_EQ(recording()->state().phase, VoiceRecordingPhase::recording);
            ticks(1);
        }
        const VoiceRecordingState stopped = recording()->state();
        EXPECT_EQ(stopped.phase, VoiceRecordingPhase::stopped);
        EXPECT_TRUE(stopped.limitReached);
        ASSERT_TRUE(stopped.recorded);
        EXPECT_EQ(stopped.recorded->durationMs, c.expectedMs);
        EXPECT_TRUE(stopped.activeFor(kKey));
        // Ticks after the stop change nothing.
        ticks(3);
        EXPECT_EQ(recording()->state(), stopped);

        const std::optional<RecordedVoice> voice = runSync(recording()->finish());
        EXPECT_EQ(voice, stopped.recorded);
        EXPECT_EQ(recording()->state(), VoiceRecordingState{});
        EXPECT_TRUE(QFile::exists(file));
        recorder->remove(file);
    }
}

TEST_F(VoiceRecordingTest, ShowsTheLastFortyLevelsAndMakesTheWaveformOfAll)
{
    startRecording();
    for (int i = 0; i < 100; ++i)
        Q_EMIT recorder->levelMeasured(i == 97 ? 1.0 : 0.2);
    // Ten ticks make 1000 ms; without them the recording would be under half a second and finish()
    // would return nothing.
    ticks(10);
    const VoiceRecordingState live = recording()->state();
    ASSERT_EQ(live.levels.size(), 40);
    EXPECT_EQ(live.levels[37], 1.0); // the 98th level, 38th of the last 40
    const std::optional<RecordedVoice> voice = runSync(recording()->finish());
    ASSERT_TRUE(voice);
    // The 100 levels are shared among 48 groups, the last running from 47 * 100 / 48 = 97 up to
    // 99. A group shows its peak, not its mean, so the one level of 1.0 gives 100 although its
    // neighbours are 0.2.
    ASSERT_EQ(voice->waveform.size(), 48);
    EXPECT_EQ(voice->waveform.first(), 20);
    EXPECT_EQ(voice->waveform.last(), 100); // levels 97 to 99
    recorder->remove(voice->path);
}

TEST_F(VoiceRecordingTest, ReducesLevelsToTheWaveform)
{
    QList<double> fortyEight;
    QList<double> fortyNine;
    QList<double> hundred;
    // The levels rise steadily, so the peak of a group is its last level. In double, 29 / 100.0
    // times 100 lands just below 29, so the reduction has to round, not cut off.
    for (int i = 0; i < 100; ++i) {
        if (i < 48)
            fortyEight << i / 100.0;
        if (i < 49)
            fortyNine << i / 100.0;
        hundred << i / 100.0;
    }
    QList<int> fortyEightOut;
    for (int i = 0; i < 48; ++i)
        fortyEightOut << i;
    QList<int> fortyNineOut = fortyEightOut;
    fortyNineOut.last() = 48; // the peak of levels 47 and 48
    QList<int> hundredOut;
    for (int i = 0; i < 48; ++i)
        hundredOut << std::max(0, (i + 1) * 100 / 48 - 1);
    struct Case
    {
        const char *name;
        QList<double> levels;
        QList<int> waveform;
    };
    // 0.125 and 0.375 are exact in binary, so they give true halves: 12.5 must become 13, where
    // rounding to even would give 12. Levels outside 0 to 1 are clamped, and an empty list yields
    // a single 0.
    const Case cases[] = {
        {"none", {}, {0}},
        {"0.504", {0.504}, {50}},
        {"halves away from zero", {0.125}, {13}},
        {"and up", {0.375}, {38}},
        {"out of range", {1.7, -0.3}, {100, 0}},
        {"one each", fortyEight, fortyEightOut},
        {"last holds two", fortyNine, fortyNineOut},
        {"two or three each", hundred, hundredOut},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(voiceWaveform(c.levels), c.waveform);
    }
}

TEST_F(VoiceRecordingTest, IsActiveOnlyForTheComposerThatStarted)
{
    for (const QString &key : {kKey, kThreadKey})
        EXPECT_FALSE(recording()->state().activeFor(key));
    startRecording(kThreadKey);
    EXPECT_TRUE(recording()->state().activeFor(kThreadKey));
    EXPECT_FALSE(recording()->state().activeFor(kKey));

    // Another composer's start cancels the running recording first.
    const QString first = recorder->recording;
    const QString second = startRecording(kKey);
    EXPECT_FALSE(QFile::exists(first));
    EXPECT_TRUE(recording()->state().activeFor(kKey));
    EXPECT_FALSE(recording()->state().activeFor(kThreadKey));
    runSync(recording()->cancel());
    EXPECT_FALSE(QFile::exists(second));
    EXPECT_EQ(recording()->state(), VoiceRecordingState{});
}

TEST_F(VoiceRecordingTest, RefusesAndFailsWithoutLeavingAFile)
{
    struct Case
    {
        const char *name;
        bool callOnScreen;
        bool permitted;
        bool failStart;
        VoiceStartResult result;
    };
    // Each row breaks one condition; the third grants the permission so that the start gets as far
    // as the recorder.
    const Case cases[] = {
        {"call on screen", true, true, false, VoiceStartResult::inCall},
        {"no microphone", false, false, false, VoiceStartResult::denied},
        {"recorder fails", false, true, true, VoiceStartResult::failed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setCallScreen(c.callOnScreen);
        recorder->permitted = c.permitted;
        recorder->failStart = c.failStart;
        recorder->calls.clear();
        EXPECT_EQ(runSync(recording()->start(kKey)), c.result);
        EXPECT_EQ(recording()->state(), VoiceRecordingState{});
        // The call is checked before the recorder is asked for anything, even the permission.
        if (c.callOnScreen) {
            EXPECT_TRUE(recorder->calls.isEmpty());
        }
        const QStringList left = QDir(QFileInfo(recorder->newPath()).absolutePath())
                                     .entryList({QStringLiteral("voice-*.m4a")}, QDir::Files);
        EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
    }
}

TEST_F(VoiceRecordingTest, ARecorderThatCannotStopLosesTheRecording)
{
    struct Case
    {
        const char *name;
        bool failStop;
        bool loseFile;
    };
    // Eight ticks are 800 ms, so a missing result cannot come from the half-second rule. A failed
    // stop gives no recording, while a stop that succeeds with its file missing still gives one,
    // of size 0.
    for (const Case c : {Case{"stop fails", true, false}, Case{"file gone", false, true}}) {
        SCOPED_TRACE(c.name);
        recorder->failStop = c.failStop;
        recorder->loseFileOnStop = c.loseFile;
        const QString file = startRecording();
        ticks(8);
        const std::optional<RecordedVoice> voice = runSync(recording()->finish());
        EXPECT_FALSE(QFile::exists(file));
        if (c.failStop) {
            EXPECT_FALSE(voice);
        } else {
            ASSERT_TRUE(voice);
            EXPECT_EQ(voice->sizeBytes, 0);
        }
        EXPECT_EQ(recording()->state(), VoiceRecordingState{});
    }
}

TEST_F(VoiceRecordingTest, ACallOnTheCallScreenDeletesTheRecording)
{
    const QString file = startRecording();
    ticks(30);
    setCallScreen(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return recording()->state() == VoiceRecordingState{}; }));
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(recorder->calls.contains(QStringLiteral("cancel")));
    // Nothing starts while the call shows.
    EXPECT_EQ(runSync(recording()->start(kKey)), VoiceStartResult::inCall);
}

TEST_F(VoiceRecordingTest, ACancelWhileThePermissionIsAskedWins)
{
    recorder->heldPermission = std::make_shared<Completion>();
    VoiceStartResult result = VoiceStartResult::started;
    bool done = false;
    // A lambda coroutine finds its captures in the closure, not in the coroutine frame, so the
    // closure has to stay alive as a named local until the task is done.
    auto starting = [&]() -> QCoro::Task<void> {
        result = co_await recording()->start(kKey);
        done = true;
    };
    auto running = starting();
    EXPECT_EQ(recording()->state().phase, VoiceRecordingPhase::starting);
    runSync(recording()->cancel());
    // The grant arrives after the cancel, so start() must notice on resuming that it was cancelled
    // and leave the recorder unstarted.
    recorder->heldPermission->complete();
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }));
    EXPECT_EQ(result, VoiceStartResult::failed);
    EXPECT_EQ(recording()->state(), VoiceRecordingState{});
    EXPECT_FALSE(recorder->calls.contains(QStringLiteral("start")));
}

TEST_F(VoiceRecordingTest, AStartThatFindsTheControllerGoneDeletesItsRecording)
{
    recorder->heldStart = std::make_shared<Completion>();
    VoiceStartResult result = VoiceStartResult::started;
    bool done = false;
    VoiceRecordingController *first = recording();
    auto starting = [&]() -> QCoro::Task<void> {
        result = co_await first->start(kKey);
        done = true;
    };
    auto running = starting();
    // The recorder must already have its file when the controller goes, or there would be nothing
    // to delete.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder->recording.isEmpty(); }));
    const QString file = recorder->recording;
    // The controller is replaced while the recorder opens; nobody is left to finish it.
    container->invalidate(voiceRecordingProvider);
    // start() resumes without its controller, so it has to cancel the recorder itself and report
    // failed.
    recorder->heldStart->complete();
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }));
    EXPECT_EQ(result, VoiceStartResult::failed);
    EXPECT_TRUE(recorder->calls.contains(QStringLiteral("cancel")));
    EXPECT_FALSE(QFile::exists(file));
}
