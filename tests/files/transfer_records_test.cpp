/*
 * Checks the Transfer record: its progress, its copies with changes, and its way through JSON and
 * the SQLite cache. The tests mostly start from upload(), change a few fields and compare whole
 * records, so a field that gets lost shows up as a difference. What is stored is less than what is
 * held: some fields live only in memory and come back at their defaults.
 */
#include "features/chat/store/sqlite_collab_store.h"
#include "features/files/transfer.h"
#include "runtime/format_exception.h"

#include "support/run_sync.h"

#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

// No status is set, so the record keeps the default, which the stored form shows as queued. The
// chunk count fits the size: 100 bytes in chunks of 8 need 13.
Transfer upload()
{
    Transfer t;
    t.id = "t1";
    t.kind = TransferKind::upload;
    t.name = "plan.pdf";
    t.sizeBytes = 100;
    t.mime = "application/pdf";
    t.doneBytes = 40;
    t.spaceId = "s1";
    t.uploadId = "u1";
    t.chunkBytes = 8;
    t.chunkCount = 13;
    return t;
}

// Text that is not valid JSON becomes an empty object. A typo in a broken row would therefore
// still throw and hide the rule the row was written for.
QJsonObject parsed(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

TEST(TransferRecord, Progress)
{
    const struct
    {
        qint64 size, done;
        double progress;
    } cases[] = {{0, 0, 0}, {0, 50, 0}, {100, 25, 0.25}, {100, 150, 1}, {100, -5, 0}};
    // A size of zero gives 0 instead of a division, and the result is held between 0 and 1: 150 of
    // 100 gives 1, and -5 gives 0.
    for (const auto &c : cases) {
        Transfer t;
        t.sizeBytes = c.size;
        t.doneBytes = c.done;
        EXPECT_DOUBLE_EQ(t.progress(), c.progress) << c.size << " " << c.done;
    }
}

TEST(TransferRecord, CopyRules)
{
    Transfer failed = upload();
    failed.failure = TransferFailure{"FILES_TOO_LARGE", 100, 50};
    // A change that does not mention the failure keeps it. Setting it to nothing needs the clear
    // flag, which wins over a value given beside it.
    EXPECT_EQ(failed.copyWith({.status = FileTransferStatus::failed}).failure, failed.failure);
    EXPECT_EQ(failed.copyWith({.clearFailure = true, .failure = TransferFailure{"X"}}).failure,
              std::nullopt);
    EXPECT_EQ(failed.copyWith({.failure = TransferFailure{"X"}}).failure, TransferFailure{"X"});

    // The upload id and both chunk fields belong together, so clearing drops all three, even when
    // a new id is given.
    const Transfer cleared = failed.copyWith({.clearUpload = true, .uploadId = "u2"});
    EXPECT_EQ(cleared.uploadId, std::nullopt);
    EXPECT_EQ(cleared.chunkBytes, std::nullopt);
    EXPECT_EQ(cleared.chunkCount, std::nullopt);

    // Designated initialisers must follow the order in which the fields are declared.
    const Transfer renamed = failed.copyWith({.doneBytes = 64,
                                              .name = "plan (1).pdf",
                                              .nodeId = "n9",
                                              .status = FileTransferStatus::done});
    EXPECT_EQ(renamed.name, "plan (1).pdf");
    EXPECT_EQ(renamed.doneBytes, 64);
    EXPECT_EQ(renamed.nodeId, "n9");
    EXPECT_EQ(renamed.spaceId, "s1") << "fields not named are kept";
    EXPECT_EQ(failed.copyWith({}), failed);
}

TEST(TransferRecord, StoredFormKeepsItsKeyOrderAndLeavesOutTheRest)
{
    Transfer t = upload();
    t.failure = TransferFailure{"FILES_QUOTA_EXCEEDED", std::nullopt, 5};
    t.version = 3;
    t.open = true;
    t.etag = "\"e\"";
    t.attachment = true;
    // The exact text is compared, so key order counts. Empty fields are left out, also inside the
    // failure, and so are version, open and etag although they are set.
    EXPECT_EQ(t.toJson().toJson(),
              R"({"id":"t1","kind":"upload","name":"plan.pdf","sizeBytes":100,)"
              R"("mime":"application/pdf","status":"queued","doneBytes":40,)"
              R"("failure":{"code":"FILES_QUOTA_EXCEEDED","availableBytes":5},"spaceId":"s1",)"
              R"("uploadId":"u1","chunkBytes":8,"chunkCount":13,"attachment":true})");
    const Transfer back = Transfer::fromJson(t.toJson().toObject());
    EXPECT_EQ(back.version, std::nullopt);
    EXPECT_FALSE(back.open);
    EXPECT_EQ(back.etag, std::nullopt);
    Transfer expected = t;
    expected.version.reset();
    expected.open = false;
    expected.etag.reset();
    EXPECT_EQ(back, expected);
}

TEST(TransferRecord, ReadingStoredRows)
{
    // A fractional size is cut to whole bytes, 9.7 to 9. Missing progress reads as 0 and a missing
    // attachment flag as false.
    const Transfer least = Transfer::fromJson(parsed(
        R"({"id":"t","kind":"download","name":"n","sizeBytes":9.7,"mime":"m","status":"done"})"));
    EXPECT_EQ(least.kind, TransferKind::download);
    EXPECT_EQ(least.sizeBytes, 9);
    EXPECT_EQ(least.doneBytes, 0);
    EXPECT_FALSE(least.attachment);

    // Each row breaks one rule: an unknown status, an unknown kind, no mime, a failure without a
    // code, a failure that is not an object, a flag that is not a boolean, and a size above the
    // 64-bit range of about 9.2e18.
    const char *broken[] = {
        R"({"id":"t","kind":"upload","name":"n","sizeBytes":1,"mime":"m","status":"paused"})",
        R"({"id":"t","kind":"sideways","name":"n","sizeBytes":1,"mime":"m","status":"done"})",
        R"({"id":"t","kind":"upload","name":"n","sizeBytes":1,"status":"done"})",
        R"({"id":"t","kind":"upload","name":"n","sizeBytes":1,"mime":"m","status":"done",
            "failure":{"requiredBytes":1}})",
        R"({"id":"t","kind":"upload","name":"n","sizeBytes":1,"mime":"m","status":"done",
            "failure":"FILES_TOO_LARGE"})",
        R"({"id":"t","kind":"upload","name":"n","sizeBytes":1,"mime":"m","status":"done",
            "attachment":"yes"})",
        R"({"id":"t","kind":"upload","name":"n","sizeBytes":1e19,"mime":"m","status":"done"})",
    };
    for (const char *row : broken)
        EXPECT_THROW(Transfer::fromJson(parsed(row)), FormatException) << row;
}

TEST(TransferRecord, RoundTripThroughTheCacheFile)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("collab.db");
    Transfer t = upload();
    // Fills optional fields that upload() leaves empty, so the round trip covers them too.
    t.spaceTitle = "Desk";
    t.quotaBytes = 1000;
    t.parentId = "d1";
    t.localPath = "/data/collab-uploads/x";
    t.nodeId = "n1";
    {
        // The block ends the store before a second connection opens the same file.
        SqliteCollabStore store([path] { return path; });
        runSync(store.saveTransfer(t.id, t.toJson()));
        const QList<QJsonObject> rows = runSync(store.transfers());
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(Transfer::fromJson(rows.first()), t);
    }
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "transfer-row");
    db.setDatabaseName(path);
    ASSERT_TRUE(db.open());
    {
        // The query must be gone before its connection is closed and removed.
        QSqlQuery query("SELECT json FROM transfers WHERE id = 't1'", db);
        ASSERT_TRUE(query.next());
        EXPECT_EQ(query.value(0).toString().toUtf8(), t.toJson().toJson());
    }
    db.close();
    // Qt wants no QSqlDatabase copy left when a connection is removed, so the variable is reset
    // first.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase("transfer-row");
}

} // namespace
