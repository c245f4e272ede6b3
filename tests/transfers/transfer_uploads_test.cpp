/*
 * Follows uploads from the picked file to the node on the fake PBX, through their order, their
 * interruptions, refusals and retries. upload() queues a file of a chosen size, and with chunks of
 * 10 bytes that size fixes how many chunk requests to expect. Faults are set on the PBX per route
 * with failWith(), usually with a count after which requests succeed again. The tests compare
 * three places that have to agree in the end: the queue's list, the stored rows with their copies,
 * and what the PBX received. The clock moves only when a test advances it, so waits and removals
 * from the list happen on command.
 */
#include "transfer_fixture.h"

#include "features/auth/auth_controller.h"
#include "features/chat/collaboration_controller.h"
#include "features/file_spaces/transfer_engine.h"

#include "support/run_sync.h"
#include "support/wait_until.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

// The details are left out when there are none, so such an answer looks like one from a PBX that
// does not state any.
HttpResponse refusal(int status, const QString &code, const QJsonObject &details = {})
{
    QJsonObject body{{"code", code}, {"message", "refused"}};
    if (!details.isEmpty())
        body.insert("details", details);
    return HttpResponse::json(body, status);
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST_F(TransferTest, UploadsRunOneAfterAnotherInListOrder)
{
    start();
    const Transfer first = upload(picked("a.txt", 25));
    const Transfer second = upload(picked("b.txt", 10));
    const Transfer third = upload(picked("c.txt", 0));
    // Waiting for the last one is enough, because the uploads run one after another.
    ASSERT_TRUE(reaches(third.id, FileTransferStatus::done));
    // Each upload is created only once the one before it is complete.
    QStringList steps;
    for (const HttpRequest &request : files.requests()) {
        if (request.method == "POST" && request.path.endsWith("/uploads"))
            steps << "create " + request.json().toObject().value("name").toString();
        else if (request.path.endsWith("/complete"))
            steps << "complete";
    }
    EXPECT_EQ(steps, (QStringList{"create a.txt", "complete", "create b.txt", "complete",
                                  "create c.txt", "complete"}));
    // 25 bytes need chunks of 10, 10 and 5, and 10 bytes exactly one. The empty file still sends
    // one chunk, an empty one.
    EXPECT_EQ(requests("PUT", "/chunks/").size(), 3 + 1 + 1);
    for (const QString name : {"a.txt", "b.txt", "c.txt"}) {
        // Nodes are looked up by name, since the PBX gives them their ids. A name that is not
        // found gives an empty id.
        const QString id = [&] {
            for (const QJsonObject &node : files.nodes) {
                if (node.value("name").toString() == name)
                    return node.value("id").toString();
            }
            return QString();
        }();
        EXPECT_EQ(files.contentOf(id), contentOf(folder.filePath(name))) << name.toStdString();
    }
    // Finished folder uploads are forgotten at once and leave the list 3 s later.
    EXPECT_TRUE(waitUntil([&] { return storedIds().isEmpty() && uploadCopies().isEmpty(); }));
    EXPECT_EQ(byId(first.id)->status, FileTransferStatus::done);
    app.clock->advance(3s);
    EXPECT_TRUE(list().isEmpty()) << second.name.toStdString();
}

TEST_F(TransferTest, TheCallScreenStopsAChunkAndTheResumeSkipsWhatThePbxHas)
{
    start();
    // Of the three chunks, chunk 0 is stored and chunk 1 is on its way when the call screen comes
    // up.
    files.holdChunk = 1;
    const Transfer t = upload(picked("call.txt", 30));
    ASSERT_TRUE(waitUntil([&] { return app.pbx.server().heldCount() == 1; }, 20s));
    setCallScreen(true);
    // Back to queued, not waiting: no back-off runs, and the transfer goes on when the call screen
    // is gone.
    ASSERT_TRUE(reaches(t.id, FileTransferStatus::queued));
    // Nothing starts while the call screen shows.
    upload(picked("later.txt", 5));
    files.holdChunk.reset();
    // Gives the engine a turn in which it could start the second upload. The one create counted
    // below is that of the first.
    QCoreApplication::processEvents();
    EXPECT_EQ(creates(), 1);

    setCallScreen(false);
    ASSERT_TRUE(reaches(t.id, FileTransferStatus::done));
    // Chunk 1 appears twice because its first sending was stopped before the PBX answered. Chunk 0
    // is not sent again.
    EXPECT_EQ(requests("PUT", "/chunks/"),
              (QStringList{"/uploads/u1/chunks/0", "/uploads/u1/chunks/1", "/uploads/u1/chunks/1",
                           "/uploads/u1/chunks/2"}));
    EXPECT_EQ(requests("GET", "/uploads/u1").size(), 2);
}

TEST_F(TransferTest, InTheBackgroundNothingStartsUntilTheAppReturns)
{
    start();
    setForeground(false);
    const Transfer t = upload(picked("bg.txt", 5));
    // Without this turn of the event loop, the checks below would hold even for an engine that was
    // about to start.
    QCoreApplication::processEvents();
    EXPECT_EQ(byId(t.id)->status, FileTransferStatus::queued);
    EXPECT_EQ(creates(), 0);
    setForeground(true);
    EXPECT_TRUE(reaches(t.id, FileTransferStatus::done));
}

// The numbers fit a step of 2 s that doubles with each attempt up to 30 s, of which 80% is fixed
// and the random part stays below 40%. Attempt 0 gives 1600 plus 0 to 799 ms. Attempt 4 would be
// 32 s, is capped at 30 and gives 24,000 plus 0 to 11,999 ms; attempt 7 gives the same.
TEST(TransferBackoff, WaitsGrowToTheirCap)
{
    struct Case
    {
        int attempt;
        qint64 lowest;
        qint64 highest;
    };
    for (const Case &c : {Case{0, 1600, 2399}, Case{1, 3200, 4799}, Case{2, 6400, 9599},
                          Case{3, 12800, 19199}, Case{4, 24000, 35999}, Case{7, 24000, 35999}}) {
        EXPECT_EQ(transferBackoffDelay(c.attempt, [](qint64) { return 0; }).count(), c.lowest)
            << c.attempt;
        EXPECT_EQ(transferBackoffDelay(c.attempt, [](qint64 bound) { return bound - 1; }).count(),
                  c.highest)
            << c.attempt;
    }
}

TEST_F(TransferTest, PassingTroubleWaitsWhileOtherUploadsGoOn)
{
    start();
    *randomHighest = true;
    // The flag above is set before this refusal can happen, because the random part is drawn when
    // the wait begins. The highest draw makes the wait 1600 + 799 = 2399 ms.
    files.failWith(FakePbxFiles::Route::chunk, refusal(503, "SERVER_BUSY"), 1);
    const Transfer busy = upload(picked("busy.txt", 5));
    ASSERT_TRUE(reaches(busy.id, FileTransferStatus::waiting));
    // The armed timer does not hold back a new upload.
    const Transfer next = upload(picked("next.txt", 5));
    ASSERT_TRUE(reaches(next.id, FileTransferStatus::done));
    EXPECT_EQ(byId(busy.id)->status, FileTransferStatus::waiting);
    // The first wait is 1.6 s plus at most 0.8 s.
    app.clock->advance(2398ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(byId(busy.id)->status, FileTransferStatus::waiting);
    // 2398 ms were one too few; this last one completes the 2399 and fires the timer.
    app.clock->advance(1ms);
    EXPECT_TRUE(reaches(busy.id, FileTransferStatus::done));

    // A network return tries again at once.
    files.failWith(FakePbxFiles::Route::createUpload, refusal(429, "TOO_MANY"), 1);
    const Transfer third = upload(picked("third.txt", 5));
    ASSERT_TRUE(reaches(third.id, FileTransferStatus::waiting));
    // The clock stands still here, so only the network report can have ended the wait.
    pulse();
    EXPECT_TRUE(reaches(third.id, FileTransferStatus::done));
}

TEST_F(TransferTest, RefusalsFailTheUploadWithTheirNumbers)
{
    start();
    files.failWith(FakePbxFiles::Route::chunk,
                   refusal(413, "FILES_TOO_LARGE", {{"requiredBytes", 10}, {"availableBytes", 5}}),
                   1);
    const Transfer t = upload(picked("big.txt", 5));
    ASSERT_TRUE(reaches(t.id, FileTransferStatus::failed));
    // The numbers come from the details of the answer: 10 bytes required, 5 available.
    EXPECT_EQ(byId(t.id)->failure, (TransferFailure{"FILES_TOO_LARGE", 10, 5}));
    // Stored as failed, so it waits for a retry after a restart too.
    EXPECT_TRUE(waitUntil([&] { return storedIds() == QStringList{t.id}; }));
    queue()->retry(t.id);
    EXPECT_TRUE(reaches(t.id, FileTransferStatus::done));
}

TEST_F(TransferTest, AnUnauthorisedChunkEndsTheSessionAndNeverFailsTheUpload)
{
    start();
    // Without a count the refusal stays in force, so a repeated chunk would be refused again and
    // show in the request count.
    files.failWith(FakePbxFiles::Route::chunk, refusal(401, "AUTH_SESSION_INVALID"));
    // The controller is kept because the end of the session replaces it, and queue() would then
    // return the new one. Each change of its list is recorded, so that a failure shown only
    // briefly is noticed too.
    TransferController *before = queue();
    QList<FileTransferStatus> statuses;
    QObject::connect(before, &TransferController::stateChanged, [&] {
        for (const Transfer &t : before->state())
            statuses << t.status;
    });
    const Transfer t = upload(picked("late.txt", 25));
    ASSERT_TRUE(waitUntil([&] { return app.auth()->state().kind == AuthKind::signedOut; }));
    EXPECT_FALSE(statuses.contains(FileTransferStatus::failed));
    // The ended session sets the queue up anew, and the collaboration data is wiped.
    EXPECT_TRUE(waitUntil([&] { return !byId(t.id).has_value(); }));
    EXPECT_GE(*app.wipes, 1);
    // The file has three chunks, but the first refusal ends the upload: no repeat and no further
    // chunk.
    EXPECT_EQ(requests("PUT", "/chunks/").size(), 1);
}

// Each case changes the network or the space's use and uploads one file. A refused file still
// comes back as a failed transfer, so that the user interface has something to show, but it must
// leave no trace on the PBX, in the store or on disk.
TEST_F(TransferTest, PrechecksRefuseWithoutRequestRowOrCopy)
{
    struct Case
    {
        const char *what;
        qint64 size;
        bool onCompanyNetwork;
        qint64 usedBytes;
        std::optional<TransferFailure> failure;
    };
    const qint64 quota = 1 << 20;
    const QList<Case> cases{
        {"at the limit", 1000, true, 0, std::nullopt},
        {"one byte over", 1001, true, 0, TransferFailure{"FILES_TOO_LARGE", 1001, 1000}},
        {"remote limit first", 1001, false, 0,
         TransferFailure{"FILES_REMOTE_TOO_LARGE", 1001, 500}},
        {"at the remote limit", 500, false, 0, std::nullopt},
        {"exactly the free space", 100, true, quota - 100, std::nullopt},
        {"over quota", 100, true, quota + 5, TransferFailure{"FILES_QUOTA_EXCEEDED", 100, 0}},
    };
    chat.chat.status->insert("onCompanyNetwork", true);
    start();
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        chat.chat.status->insert("onCompanyNetwork", k.onCompanyNetwork);
        // The limits are checked against the status the app has last read, so the change on the
        // PBX counts only after this refresh.
        runSync(c().read(collaborationProvider)->refresh());
        FileSpace target = space();
        // Changed only in this copy of the space, which is what upload() gets to see.
        target.usedBytes = k.usedBytes;
        // The log goes on growing over the cases, so a refused one is measured against the count
        // before it.
        const int before = creates();
        const std::optional<Transfer> made =
            runSync(queue()->upload(picked("p.bin", k.size), target, false, std::nullopt));
        ASSERT_TRUE(made);
        EXPECT_EQ(made->failure, k.failure);
        if (k.failure) {
            EXPECT_EQ(made->status, FileTransferStatus::failed);
            EXPECT_FALSE(made->localPath);
            QCoreApplication::processEvents();
            EXPECT_EQ(creates(), before);
            EXPECT_FALSE(storedIds().contains(made->id));
            EXPECT_TRUE(uploadCopies().isEmpty());
            queue()->dismiss(made->id);
        } else {
            EXPECT_TRUE(reaches(made->id, FileTransferStatus::done));
            // The copy has to be gone before the next case, whose check for an empty folder would
            // otherwise see this one.
            EXPECT_TRUE(waitUntil([&] { return uploadCopies().isEmpty(); }));
        }
    }
}

TEST_F(TransferTest, NameConflictsTryTheNextFreeNameUpToTheTwentiethTry)
{
    start();
    // The first try uses the plain name and the later ones count up from 1. After 19 refusals the
    // twentieth try, "a (19).txt", goes through.
    files.failWith(FakePbxFiles::Route::createUpload, refusal(409, "FILES_NAME_CONFLICT"), 19);
    const Transfer t = upload(picked("a.txt", 5));
    ASSERT_TRUE(reaches(t.id, FileTransferStatus::done));
    EXPECT_EQ(byId(t.id)->name, "a (19).txt");
    EXPECT_EQ(creates(), 20);

    // One refusal more uses up all twenty tries. The total of creates rises from 20 to 40, so
    // there is no twenty-first.
    files.failWith(FakePbxFiles::Route::createUpload, refusal(409, "FILES_NAME_CONFLICT"), 20);
    const Transfer full = upload(picked("b.txt", 5));
    ASSERT_TRUE(reaches(full.id, FileTransferStatus::failed));
    EXPECT_EQ(byId(full.id)->failure->code, "FILES_NAME_CONFLICT");
    EXPECT_EQ(creates(), 40);
}

TEST_F(TransferTest, RepeatedChecksumRefusalsFailUntilRetried)
{
    start();
    // The PBX refuses at the end, when the chunks are already there. Each time the upload starts
    // over with a new create, and the third mismatch fails it.
    files.failWith(FakePbxFiles::Route::complete, refusal(422, "FILES_CHECKSUM_MISMATCH"), 3);
    const Transfer t = upload(picked("sum.txt", 15));
    ASSERT_TRUE(reaches(t.id, FileTransferStatus::failed));
    EXPECT_EQ(byId(t.id)->failure->code, "FILES_CHECKSUM_MISMATCH");
    EXPECT_EQ(creates(), 3);
    // The id of the refused upload is dropped, so the retry creates a fourth upload instead of
    // resuming one whose content did not match.
    EXPECT_EQ(byId(t.id)->uploadId, std::nullopt);
    queue()->retry(t.id);
    ASSERT_TRUE(reaches(t.id, FileTransferStatus::done));
    EXPECT_EQ(creates(), 4);
}

TEST_F(TransferTest, FinishedAttachmentsStayUntilCancelledOrDismissed)
{
    start();
    const Transfer kept = upload(picked("kept.txt", 5), true);
    const Transfer dropped = upload(picked("dropped.txt", 5), true);
    ASSERT_TRUE(reaches(dropped.id, FileTransferStatus::done));
    EXPECT_TRUE(waitUntil([&] { return storedIds().size() == 2 && uploadCopies().size() == 2; }));
    // Well past the 3 s after which a finished folder upload leaves the list; an attachment stays
    // for its message.
    app.clock->advance(10s);
    EXPECT_EQ(list().size(), 2);

    // Read before the transfers leave the list, as byId() finds nothing afterwards.
    const QString keptNode = *byId(kept.id)->nodeId;
    const QString droppedNode = *byId(dropped.id)->nodeId;
    // Both calls remove the transfer with its row and copy. They differ on the PBX: dismissing
    // keeps the node, cancelling moves it to the trash.
    queue()->dismiss(kept.id);
    queue()->cancel(dropped.id);
    EXPECT_TRUE(list().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return files.node(droppedNode)->contains("trashedAt"); }));
    EXPECT_FALSE(files.node(keptNode)->contains("trashedAt"));
    EXPECT_TRUE(waitUntil([&] { return storedIds().isEmpty() && uploadCopies().isEmpty(); }));
}

TEST_F(TransferTest, CancellingARunningUploadDropsItEverywhere)
{
    start();
    files.holdChunk = 1;
    const Transfer t = upload(picked("gone.txt", 30));
    ASSERT_TRUE(waitUntil([&] { return app.pbx.server().heldCount() == 1; }, 20s));
    // The held chunk is not released, so cancelling has to work while a request is still
    // unanswered.
    queue()->cancel(t.id);
    EXPECT_TRUE(waitUntil([&] { return files.uploads.isEmpty(); }, 20s));
    EXPECT_TRUE(waitUntil([&] { return storedIds().isEmpty() && uploadCopies().isEmpty(); }));
    EXPECT_TRUE(list().isEmpty());
}

TEST_F(TransferTest, AVanishedCopyFailsAsMissing)
{
    start();
    // In the background the upload stays queued, which leaves time to remove its copy before
    // anything is read.
    setForeground(false);
    const Transfer t = upload(picked("vanish.txt", 5));
    ASSERT_TRUE(QFile::remove(*t.localPath));
    setForeground(true);
    ASSERT_TRUE(reaches(t.id, FileTransferStatus::failed));
    EXPECT_EQ(byId(t.id)->failure->code, "CLIENT_FILE_MISSING");
    // The missing copy is noticed before the PBX is asked to create an upload, so none is left
    // open there.
    EXPECT_EQ(creates(), 0);
}
