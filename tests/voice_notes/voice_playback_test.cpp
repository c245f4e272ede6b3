/*
 * Checks how voice notes are played, paused, sought, downloaded and refused. Tests put a note's
 * file into the download cache, call toggle() or seek(), and emit the player's signals by hand;
 * they then compare the playback state and the player's log of calls. A cached note plays at once,
 * while a missing one stays in loading until the transfer queue reports its download as done or
 * failed. The idle state is a default VoicePlaybackState, and playback returns to it after the
 * end, a failure or a call.
 */
#include "support/voice/voice_notes_fixture.h"

#include "support/run_sync.h"

#include <QFile>
#include <QTest>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

// Without a file the message has no attachments, so it must not be passed to cache(), which takes
// the first one.
Message voiceMessage(const QString &id, qint64 durationMs = 10000, bool withFile = true)
{
    Message message;
    message.id = id;
    message.conversationId = QStringLiteral("conv-1");
    message.voice = VoiceNote{durationMs, {10, 60, 30}};
    if (withFile) {
        NodeRef node;
        // "m1" gives "node-m1", the id by which the download tests recognise the request and match
        // their transfers.
        node.id = QStringLiteral("node-") + id;
        // The same name for every note, so the expected "play" entries differ only in their
        // position.
        node.name = QStringLiteral("nagranie-20260302-090000.m4a");
        node.mime = QStringLiteral("audio/mp4");
        message.attachments.append(node);
    }
    return message;
}

VoicePlaybackState stateOf(const QString &id, VoicePlaybackPhase phase, qint64 positionMs)
{
    return VoicePlaybackState{id, phase, std::chrono::milliseconds(positionMs)};
}

} // namespace

class VoicePlaybackTest : public VoiceNotesTest
{
protected:
    // Puts the note's file in the download cache with that many bytes.
    QString cache(const Message &message, const QByteArray &bytes = "sound")
    {
        const NodeRef node = message.attachments.first();
        // The path comes from the file store itself, so the bytes land where playback will look
        // for them.
        const QString path = runSync(files->downloadTarget(node.id, 0, node.name));
        // The file is closed and flushed when it goes out of scope, so its content is on disk once
        // cache() returns.
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // With the file cached first, the toggle goes straight to playing at zero and skips loading.
    void startPlaying(const Message &message)
    {
        cache(message);
        EXPECT_EQ(runSync(playback()->toggle(message)), VoicePlayResult::ok);
        EXPECT_EQ(playback()->state(), stateOf(message.id, VoicePlaybackPhase::playing, 0));
    }
};

TEST_F(VoicePlaybackTest, TogglePlaysPausesAndResumesTheCurrentNote)
{
    const Message note = voiceMessage(QStringLiteral("m1"));
    startPlaying(note);
    Q_EMIT player->positionChanged(1200ms);
    EXPECT_EQ(playback()->state().position, 1200ms);

    EXPECT_EQ(runSync(playback()->toggle(note)), VoicePlayResult::ok);
    EXPECT_EQ(playback()->state(), stateOf(note.id, VoicePlaybackPhase::paused, 1200));
    // Positions while paused are not taken.
    Q_EMIT player->positionChanged(1300ms);
    EXPECT_EQ(playback()->state().position, 1200ms);

    EXPECT_EQ(runSync(playback()->toggle(note)), VoicePlayResult::ok);
    EXPECT_EQ(playback()->state(), stateOf(note.id, VoicePlaybackPhase::playing, 1200));
    // The whole log is compared: the third toggle resumes the player and does not start the file
    // again.
    EXPECT_EQ(player->calls, (QStringList{QStringLiteral("play nagranie-20260302-090000.m4a 0"),
                                          QStringLiteral("pause"), QStringLiteral("resume")}));

    // Played to its end: idle at zero.
    Q_EMIT player->phaseChanged(VoicePlayerPhase::completed);
    // The note's id is cleared as well, so no note is current any more.
    EXPECT_EQ(playback()->state(), VoicePlaybackState{});
}

TEST_F(VoicePlaybackTest, SeeksWithinTheCurrentNoteOrStartsAnotherThere)
{
    const Message note = voiceMessage(QStringLiteral("m1"), 10000);
    startPlaying(note);
    // Paused first to show that seeking moves the position without starting playback.
    runSync(playback()->toggle(note)); // paused
    struct Case
    {
        double fraction;
        qint64 expectedMs;
    };
    // The fraction is limited to 0..1 and then applied to the 10,000 ms: 1.5 gives 10,000, -0.2
    // gives 0 and 0.25 gives 2,500.
    for (const Case c : {Case{1.5, 10000}, Case{-0.2, 0}, Case{0.25, 2500}}) {
        SCOPED_TRACE(c.fraction);
        EXPECT_EQ(runSync(playback()->seek(note, c.fraction)), VoicePlayResult::ok);
        EXPECT_EQ(playback()->state(), stateOf(note.id, VoicePlaybackPhase::paused, c.expectedMs));
        EXPECT_EQ(player->calls.last(), QStringLiteral("seek %1").arg(c.expectedMs));
    }

    // A note that is not current starts at the point.
    const Message other = voiceMessage(QStringLiteral("m2"), 8000);
    cache(other);
    EXPECT_EQ(runSync(playback()->seek(other, 0.5)), VoicePlayResult::ok);
    // Half of 8,000 ms. The new note plays although the one before it was paused.
    EXPECT_EQ(playback()->state(), stateOf(other.id, VoicePlaybackPhase::playing, 4000));
    // The order matters: the old note is stopped before the new one starts.
    EXPECT_EQ(player->calls.mid(player->calls.size() - 2),
              (QStringList{QStringLiteral("stop"),
                           QStringLiteral("play nagranie-20260302-090000.m4a 4000")}));
}

TEST_F(VoicePlaybackTest, ANoteMissingFromTheCacheIsDownloadedThenPlayed)
{
    const Message note = voiceMessage(QStringLiteral("m1"));
    // An empty file left in the cache counts as missing and goes, or the download would find
    // a file there and never start.
    const QString empty = cache(note, QByteArray());
    // The result is ok as soon as the download is queued, although nothing plays yet.
    EXPECT_EQ(runSync(playback()->toggle(note)), VoicePlayResult::ok);
    EXPECT_FALSE(QFile::exists(empty));
    EXPECT_EQ(downloads, QStringList{QStringLiteral("node-m1")});
    EXPECT_EQ(playback()->state(), stateOf(note.id, VoicePlaybackPhase::loading, 0));
    // A second toggle while loading changes nothing.
    EXPECT_EQ(runSync(playback()->toggle(note)), VoicePlayResult::ok);
    EXPECT_EQ(playback()->state(), stateOf(note.id, VoicePlaybackPhase::loading, 0));
    // The player is left alone until there is a file to give it.
    EXPECT_TRUE(player->calls.isEmpty());

    // The transfer queue reports the download done once the file is there.
    cache(note);
    // A transfer that is still running leaves the note loading, even though its file already
    // exists.
    transfers()->put(
        transfer(QStringLiteral("t1"), FileTransferStatus::running, {}, QStringLiteral("node-m1")));
    EXPECT_EQ(playback()->state().phase, VoicePlaybackPhase::loading);
    Transfer done =
        transfer(QStringLiteral("t1"), FileTransferStatus::done, {}, QStringLiteral("node-m1"));
    done.kind = TransferKind::download;
    transfers()->put(done);
    // Playing starts some time after the queue reports the download done, so this waits for it.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return playback()->state().phase == VoicePlaybackPhase::playing; }));
    EXPECT_EQ(player->calls, QStringList{QStringLiteral("play nagranie-20260302-090000.m4a 0")});
}

TEST_F(VoicePlaybackTest, ADownloadThatFailsOrCannotBeQueuedEndsTheLoading)
{
    struct Case
    {
        const char *name;
        bool queues;
        VoicePlayResult result;
    };
    // A queued download returns ok and fails later through the transfer queue; one that cannot be
    // queued fails the toggle itself. Both end idle.
    for (const Case c : {Case{"failed download", true, VoicePlayResult::ok},
                         Case{"nothing queued", false, VoicePlayResult::failed}}) {
        SCOPED_TRACE(c.name);
        downloadQueues = c.queues;
        // The flag becomes 1 or 0 in the id, so the cases use "m-1" and "m-0" and do not share a
        // note.
        const Message note = voiceMessage(QStringLiteral("m-%1").arg(c.queues));
        EXPECT_EQ(runSync(playback()->toggle(note)), c.result);
        if (c.queues) {
            EXPECT_EQ(playback()->state().phase, VoicePlaybackPhase::loading);
            // Carries the note's own node id, which ties the failure to the note being loaded.
            Transfer failed = transfer(QStringLiteral("t-failed"), FileTransferStatus::failed,
                                       QStringLiteral("NETWORK"), note.attachments.first().id);
            failed.kind = TransferKind::download;
            transfers()->put(failed);
        }
        EXPECT_EQ(playback()->state(), VoicePlaybackState{});
    }
}

TEST_F(VoicePlaybackTest, RefusesDuringACallAndWithoutAFile)
{
    struct Case
    {
        const char *name;
        bool callOnScreen;
        bool withFile;
        bool failPlay;
        VoicePlayResult result;
    };
    // The call case has a file and a working player, so only the call can cause its refusal.
    // Likewise, the player case has a file and no call.
    const Case cases[] = {
        {"call on screen", true, true, false, VoicePlayResult::inCall},
        {"no attachment", false, false, false, VoicePlayResult::failed},
        {"player fails", false, true, true, VoicePlayResult::failed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both switches are set in every round, so nothing carries over from the case before.
        setCallScreen(c.callOnScreen);
        player->failPlay = c.failPlay;
        const Message note = voiceMessage(QStringLiteral("m1"), 10000, c.withFile);
        if (c.withFile)
            cache(note);
        EXPECT_EQ(runSync(playback()->toggle(note)), c.result);
        // Seeking a note that is not current would start it, so it has to be refused in the same
        // way as a toggle.
        EXPECT_EQ(runSync(playback()->seek(note, 0.5)), c.result);
        EXPECT_EQ(playback()->state(), VoicePlaybackState{});
    }
}

TEST_F(VoicePlaybackTest, ACallOnTheCallScreenStopsThePlayingNote)
{
    const Message note = voiceMessage(QStringLiteral("m1"));
    startPlaying(note);
    setCallScreen(true);
    // The stop follows the call screen's change with a delay, so the idle state is waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return playback()->state() == VoicePlaybackState{}; }));
    EXPECT_EQ(player->calls.last(), QStringLiteral("stop"));
    // The call is still on screen, so the note cannot be started again.
    EXPECT_EQ(runSync(playback()->toggle(note)), VoicePlayResult::inCall);
}
