/*
 * Starts the app on upload rows and copies that an earlier run is supposed to have left, and
 * checks what the engine makes of each. copyOf() writes a copy among the uploads, stored()
 * describes its transfer and plant() saves the row; all of it has to happen before start(), which
 * has the engine read the rows. The fake PBX is brought to the matching state by hand, with an
 * upload half received or already completed. The request log then shows whether the engine went on
 * from there or began again.
 */
#include "transfer_fixture.h"

#include "features/chat/store/sqlite_collab_store.h"
#include "features/files/file_places.h"

#include "support/run_sync.h"
#include "support/wait_until.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUuid>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

// A copy among the uploads, as an earlier run left it.
QString copyOf(const QByteArray &bytes)
{
    // The fixture's constructor removed the folder, so it is made again here; making one that
    // exists does no harm.
    QDir().mkpath(uploadsFolder());
    const QString path =
        uploadsFolder() + u'/' + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// The space is the one the fixture adds, and the quota of 1,048,576 bytes is far above the few
// bytes used here, so it cannot be what stops an upload.
Transfer stored(const QString &id, const QString &name, const QString &path, qint64 size,
                FileTransferStatus status, bool attachment = false)
{
    Transfer t;
    t.id = id;
    t.name = name;
    t.sizeBytes = size;
    t.mime = "text/plain";
    t.status = status;
    t.spaceId = "p";
    t.quotaBytes = 1 << 20;
    t.localPath = path;
    t.attachment = attachment;
    return t;
}

// Saves through a store object of its own, as the app does not have its session yet.
void plant(const Transfer &t)
{
    runSync(SqliteCollabStore().saveTransfer(t.id, t.toJson()));
}

} // namespace

TEST_F(TransferTest, StoredUploadsGoOnAndAnUnreadableRowGoesAlone)
{
    const QByteArray twenty = "abcdefghijklmnopqrst";
    Transfer resumed =
        stored("t-resumed", "resumed.txt", copyOf(twenty), 20, FileTransferStatus::running);
    // The row says that "u-old" has two chunks of 10 bytes. The PBX is given the same upload under
    // the same id, with chunk 0 already received.
    resumed = resumed.copyWith({.chunkBytes = 10, .chunkCount = 2, .uploadId = "u-old"});
    FakePbxFiles::Upload held;
    held.request = QJsonObject{{"spaceId", "p"}, {"name", "resumed.txt"}, {"sizeBytes", 20}};
    held.chunkCount = 2;
    held.chunkBytes = 10;
    files.uploads.insert("u-old", held);
    files.receiveChunk("u-old", 0, twenty.left(10));
    plant(resumed);
    const QString queuedCopy = copyOf("queued");
    plant(stored("t-queued", "queued.txt", queuedCopy, 6, FileTransferStatus::queued));
    const QString doneCopy = copyOf("done");
    plant(stored("t-done", "done.txt", doneCopy, 4, FileTransferStatus::done));
    const QString attachedCopy = copyOf("kept");
    plant(stored("t-attached", "kept.txt", attachedCopy, 4, FileTransferStatus::done, true));
    // A row this version cannot read, written as another program would.
    const QString badCopy = copyOf("bad");
    const QString row = QStringLiteral(R"({"id":"t-bad","kind":"upload","name":"x","sizeBytes":3,)"
                                       R"("mime":"text/plain","status":"paused","localPath":"%1"})")
                            .arg(badCopy);
    // The row goes in through the sqlite3 command-line program, which has to be installed for this
    // test. The JSON contains double quotes only, so it fits between the single quotes of the SQL
    // text.
    ASSERT_EQ(QProcess::execute(
                  "sqlite3", {defaultCollabStorePath(),
                              "INSERT INTO transfers (id, json) VALUES ('t-bad', '" + row + "')"}),
              0);

    start();
    // Uploads run in list order, so once this one is done the resumed one before it is settled
    // too. Both are still listed, because the manual clock has not moved.
    ASSERT_TRUE(reaches("t-queued", FileTransferStatus::done));
    ASSERT_TRUE(byId("t-resumed"));
    EXPECT_EQ(byId("t-resumed")->status, FileTransferStatus::done);
    // The stored upload sent only the chunk the PBX did not have.
    EXPECT_EQ(requests("PUT", "/chunks/").filter("u-old"), QStringList{"/uploads/u-old/chunks/1"});
    EXPECT_EQ(files.contentOf(*byId("t-resumed")->nodeId), twenty);
    // The finished folder upload is not listed again; the attachment waits for its message.
    EXPECT_FALSE(byId("t-done"));
    EXPECT_EQ(byId("t-attached")->status, FileTransferStatus::done);
    // The unreadable row has to be deleted along with the others, together with its copy, without
    // keeping its neighbours from being read.
    EXPECT_TRUE(waitUntil([&] { return storedIds() == QStringList{"t-attached"}; }));
    EXPECT_FALSE(QFileInfo::exists(badCopy));
    EXPECT_FALSE(QFileInfo::exists(doneCopy));
    EXPECT_TRUE(QFileInfo::exists(attachedCopy));
}

TEST_F(TransferTest, AnUploadThePbxFinishedBeforeTheRestartIsCompletedNotRepeated)
{
    // The earlier run was killed after the PBX completed the upload but before its answer came:
    // the PBX no longer knows the upload, and a second complete names the node it made.
    const QByteArray bytes = "finished-before";
    const QString copy = copyOf(bytes);
    // The node stands for the result of the completed upload, and "u-done" is entered among the
    // completed ones only, not among those still open.
    QJsonObject node = files.addFile("n-made", "p", "made.txt", bytes);
    files.completed.insert("u-done", node);
    // The 15 bytes make two chunks, of 10 and 5, and the status is still running, as at the moment
    // the run ended.
    plant(stored("t-made", "made.txt", copy, bytes.size(), FileTransferStatus::running)
              .copyWith({.chunkBytes = 10, .chunkCount = 2, .uploadId = "u-done"}));
    start();
    ASSERT_TRUE(reaches("t-made", FileTransferStatus::done));
    EXPECT_EQ(byId("t-made")->nodeId, "n-made");
    EXPECT_EQ(creates(), 0);
    EXPECT_TRUE(requests("PUT", "/chunks/").isEmpty());
    EXPECT_EQ(requests("POST", "/complete"), QStringList{"/uploads/u-done/complete"});
    // Still the one node planted above: a repeated upload would have added a second.
    EXPECT_EQ(files.nodes.size(), 1);
    EXPECT_TRUE(waitUntil([&] { return storedIds().isEmpty() && !QFileInfo::exists(copy); }));
}
