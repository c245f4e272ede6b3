/*
 * Checks the generated ring from its bytes to its playback: the WAV data, the file it is kept in,
 * and the ringtone and test sound that play this file. The file tests share a temporary root with
 * a "ring" path below it that is missing at first, so a test can put a folder or a link there
 * before the code runs. The two sounds get a factory of recording players instead of real audio,
 * and what they ask for is read back from a log shared with those players.
 */
#include "features/desktop/desktop_ringtone.h"
#include "features/desktop/ringtone_wav.h"
#include "platform/audio/ring_file.h"
#include "platform/audio/sound_file_player.h"
#include "platform/private_folder/private_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace halvestra;

namespace {

// The header takes 44 bytes and each mono sample two, so sample 6400 starts at byte 12844. Nothing
// checks the range here: i must stay below (size - 44) / 2, which is 48000 for the ring.
qint16 sampleAt(const QByteArray &wav, int i)
{
    return qFromLittleEndian<qint16>(wav.constData() + 44 + 2 * i);
}

// Records what the sounds ask of their player.
struct PlayerLog
{
    QStringList calls;
};

// The sound under test owns its player, so the test keeps no pointer to it and reads the shared
// log instead.
class RecordingPlayer final : public SoundFilePlayer
{
public:
    explicit RecordingPlayer(std::shared_ptr<PlayerLog> log)
        : m_log(std::move(log))
    {}
    void play(const QString &path, bool loop, double volume) override
    {
        // Only the file name is kept, because the folder is a new temporary path in every run. A
        // looped ring at volume 0.8 gives "play halvestra-ring.wav loop 0.8".
        m_log->calls.append(QStringLiteral("play %1 %2 %3")
                                .arg(QFileInfo(path).fileName())
                                .arg(loop ? "loop" : "once")
                                .arg(volume));
    }
    void stop() override { m_log->calls.append(QStringLiteral("stop")); }

private:
    std::shared_ptr<PlayerLog> m_log;
};

// Every call of the returned factory makes a new player over the same log and raises the count
// behind made, if given. That pointer is not owned, so the counter must outlive the factory.
SoundFilePlayerFactory recording(const std::shared_ptr<PlayerLog> &log, int *made = nullptr)
{
    return [log, made]() -> std::unique_ptr<SoundFilePlayer> {
        if (made)
            ++*made;
        return std::make_unique<RecordingPlayer>(log);
    };
}

} // namespace

TEST(RingtoneWav, HeaderAndSamples)
{
    const QByteArray wav = ringtoneWav();
    // Three seconds at 16000 samples a second, two bytes each, are 96000 bytes, plus the 44 of the
    // header. The RIFF size leaves out its own first 8 bytes, hence 96036 below.
    ASSERT_EQ(wav.size(), 96044);
    EXPECT_EQ(wav.left(4), "RIFF");
    EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 4), 96036u);
    EXPECT_EQ(wav.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 16), 16u);
    EXPECT_EQ(qFromLittleEndian<quint16>(wav.constData() + 20), 1u);
    EXPECT_EQ(qFromLittleEndian<quint16>(wav.constData() + 22), 1u);
    EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 24), 16000u);
    // Bytes per second: 16000 samples of 2 bytes.
    EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 28), 32000u);
    EXPECT_EQ(qFromLittleEndian<quint16>(wav.constData() + 32), 2u);
    EXPECT_EQ(qFromLittleEndian<quint16>(wav.constData() + 34), 16u);
    EXPECT_EQ(wav.mid(36, 4), "data");
    EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 40), 96000u);

    EXPECT_EQ(sampleAt(wav, 0), 0);
    EXPECT_EQ(sampleAt(wav, 6400), 0); // 0.4 s
    EXPECT_EQ(sampleAt(wav, 9600), 0); // 0.6 s exactly: just before the second burst
    int largest = 0;
    bool silentTail = true;
    // One pass finds the peak of the whole ring and checks that everything from 1.0 s (sample
    // 16000) to the end is silent, which makes the pause between rings when the file loops.
    for (int i = 0; i < 48000; ++i) {
        largest = std::max(largest, std::abs(int(sampleAt(wav, i))));
        if (i >= 16000 && sampleAt(wav, i) != 0)
            silentTail = false;
    }
    EXPECT_TRUE(silentTail);
    EXPECT_EQ(largest, 16318);
    EXPECT_NE(sampleAt(wav, 3201), 0);  // inside the first burst
    EXPECT_NE(sampleAt(wav, 12801), 0); // inside the second
}

class RingFileTest : public ::testing::Test
{
protected:
    QTemporaryDir root;
    // A path below the root and not the root itself, so that a test can also put a link in the
    // place of the folder.
    QString folder() const { return root.path() + QStringLiteral("/ring"); }
    QString ringPath() const { return folder() + QStringLiteral("/halvestra-ring.wav"); }
    static QByteArray bytes() { return ringtoneWav(); }
};

TEST_F(RingFileTest, WritesOnceIntoAPrivateFolder)
{
    const QString path = ensureRingFile(folder(), bytes);
    EXPECT_EQ(path, ringPath());
    EXPECT_TRUE(isPrivateFolder(folder()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), ringtoneWav());
    // An existing file of ours is used unchanged: the user's own ring plays.
    file.close();
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("mine");
    file.close();
    // The generator offers other bytes than the file holds, so a rewrite would show in the next
    // read.
    ensureRingFile(folder(), [] { return QByteArray("fresh"); });
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "mine");
    // A deleted file is written again.
    file.close();
    file.remove();
    ensureRingFile(folder(), [] { return QByteArray("again"); });
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "again");
}

TEST_F(RingFileTest, APlantedLinkIsNeverFollowed)
{
    // The folder itself is in order here, which leaves the link inside it as the one thing the
    // code has to deal with.
    ASSERT_TRUE(ensurePrivateFolder(folder()));
    const QString victim = root.path() + QStringLiteral("/victim");
    QFile target(victim);
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.write("precious");
    target.close();
    ASSERT_TRUE(QFile::link(victim, ringPath()));

    ensureRingFile(folder(), bytes);
    // The link is replaced by a real file; writing through it would have changed the victim, which
    // is read back below.
    EXPECT_FALSE(QFileInfo(ringPath()).isSymLink());
    EXPECT_EQ(QFileInfo(ringPath()).size(), 96044);
    ASSERT_TRUE(target.open(QIODevice::ReadOnly));
    EXPECT_EQ(target.readAll(), "precious");
}

TEST_F(RingFileTest, AnotherOwnersFileIsReplaced)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "only root can hand a file to another owner";
    ASSERT_TRUE(ensurePrivateFolder(folder()));
    QFile planted(ringPath());
    ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
    planted.write("foreign");
    planted.close();
    // The planted file is 7 bytes long, so both the owner and the size tell whether it was
    // replaced.
    ASSERT_EQ(::chown(QFile::encodeName(ringPath()).constData(), 65534, 65534), 0);

    ensureRingFile(folder(), bytes);
    const QFileInfo info(ringPath());
    EXPECT_EQ(info.ownerId(), ::getuid());
    EXPECT_EQ(info.size(), 96044);
}

TEST_F(RingFileTest, AFolderThatIsNotPrivateIsRefused)
{
    ASSERT_TRUE(QDir().mkpath(root.path() + QStringLiteral("/elsewhere")));
    // The link leads to a directory that exists, so the refusal is not about a missing target.
    ASSERT_TRUE(QFile::link(root.path() + QStringLiteral("/elsewhere"), folder()));
    EXPECT_THROW(ensureRingFile(folder(), bytes), RingFileError);
}

TEST(PrivateTempFolder, IsPerUserAndNeverTheSharedFolder)
{
    const QString folder = privateTempFolder();
    EXPECT_NE(folder, QDir::tempPath());
    // Either form passes: for user id 1000 the second ends in "/halvestra-1000".
    EXPECT_TRUE(folder.endsWith(QStringLiteral("/halvestra")) ||
                folder.endsWith(QStringLiteral("/halvestra-") + QString::number(::getuid())));
}

TEST_F(RingFileTest, RingtoneLoopsOnceAndStops)
{
    auto log = std::make_shared<PlayerLog>();
    int made = 0;
    GeneratedRingtone ring(recording(log, &made), folder());
    // The player is made on the first start, not in the constructor, so a stop before it has
    // nothing to reach.
    ring.stop(); // before the first start: nothing
    EXPECT_EQ(made, 0);
    ring.start();
    ring.start();
    EXPECT_TRUE(ring.playing());
    EXPECT_EQ(log->calls, QStringList{QStringLiteral("play halvestra-ring.wav loop 0.8")});
    ring.stop();
    ring.start();
    EXPECT_EQ(made, 1); // one player for every ring
    // Play, stop, play: the second start in a row added no call.
    EXPECT_EQ(log->calls.size(), 3);
    EXPECT_EQ(log->calls.at(1), QStringLiteral("stop"));
}

TEST_F(RingFileTest, ARingThatCannotPlayStaysSilentWithoutFailing)
{
    ASSERT_TRUE(QDir().mkpath(root.path() + QStringLiteral("/elsewhere")));
    ASSERT_TRUE(QFile::link(root.path() + QStringLiteral("/elsewhere"), folder()));
    auto log = std::make_shared<PlayerLog>();
    GeneratedRingtone ring(recording(log), folder());
    // The folder is a link, which ensureRingFile refuses with an exception; start() must not let
    // it out to the incoming call.
    EXPECT_NO_THROW(ring.start());
    // playing() tells that the ring is on, not that it is heard: no player was asked for anything.
    EXPECT_TRUE(ring.playing());
    EXPECT_TRUE(log->calls.isEmpty());
    ring.stop();
    EXPECT_FALSE(ring.playing());
}

TEST_F(RingFileTest, TestSoundPlaysOnceWithItsOwnPlayerAndReportsFailures)
{
    auto log = std::make_shared<PlayerLog>();
    GeneratedTestSound sound(recording(log), folder());
    sound.play();
    EXPECT_EQ(log->calls, QStringList{QStringLiteral("play halvestra-ring.wav once 0.8")});
    // The sound is made before the blocking file. Had its constructor created the folder, opening
    // the file at that path would fail; so the folder matters only in play(), which, unlike the
    // ringtone's start(), passes the error on.
    GeneratedTestSound refused(recording(log), root.path() + QStringLiteral("/a-file"));
    QFile blocker(root.path() + QStringLiteral("/a-file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_THROW(refused.play(), RingFileError);
}
