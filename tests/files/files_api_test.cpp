/*
 * Drives FilesApi over loopback TLS: a test calls it through a real ApiClient, then checks the
 * decoded result, the request that FakePbx recorded, or both. FakePbxFiles holds the spaces, nodes
 * and uploads the answers come from, and its switches make it page, fail or refuse. runSync
 * finishes each coroutine before it returns, so last() read straight after a call gives that
 * call's request. Steps inside a test build on each other through the fake's state, node versions
 * above all, while each test starts with a new fixture.
 */
#include "features/files/files_api.h"
#include "platform/api/api_client.h"
#include "platform/api/api_exception.h"
#include "platform/api/pbx_tls.h"

#include "support/api_error_of.h"
#include "support/fake_pbx/fake_pbx.h"
#include "support/fake_pbx/fake_pbx_files.h"
#include "support/run_sync.h"

#include <QCryptographicHash>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <functional>

using namespace halvestra;

namespace {

// The fake registers this value as a session and the client's token callback hands it out, so both
// sides must go on using the one constant.
const QString token = QStringLiteral("files-token");

// Gives the decoded pairs in the order they were sent. Comparing the whole list therefore also
// fails on an extra, repeated or reordered parameter.
QList<std::pair<QString, QString>> queryOf(const HttpRequest &request)
{
    return QUrlQuery(request.query).queryItems(QUrl::FullyDecoded);
}

// FilesApi over a real ApiClient pinned to CA A, against the fake PBX's file store on loopback
// TLS.
class FilesApiWire : public ::testing::Test
{
protected:
    FilesApiWire()
    {
        pbx.sessions.insert(token, QStringLiteral("dev-1"));
        // Spaces come first, then the folder in s1, then the file in that folder. The eleven bytes
        // of n1 are what the range test counts its offsets in.
        files.addSpace("s1", "personal", "Mine");
        files.addSpace("s2", "group", "Team");
        files.addFolder("d1", "s1", "Plans");
        files.addFile("n1", "s1", "a.txt", "hello world", QStringLiteral("d1"));
    }

    // Reads the node as the fake holds it now, so its version is current, unlike that of a
    // FileNode kept from an earlier answer. The id must exist, because the lookup's result is
    // dereferenced.
    FileNode nodeOf(const QString &id) { return FileNode::fromJson(*files.node(id)); }
    const HttpRequest &last() { return pbx.server().requests().last(); }

    // The order matters: files is built on pbx, and api asks pbx for its address. Destruction runs
    // the other way, so the client goes before the server.
    FakePbx pbx;
    FakePbxFiles files{pbx};
    FilesApi api{std::make_shared<ApiClient>(
        pbx.apiUrl(), pinnedHttpAdapter(TestPki::instance().caA.pem()),
        []() -> QCoro::Task<std::optional<QString>> { co_return token; })};
};

TEST_F(FilesApiWire, SpacesAndListings)
{
    EXPECT_EQ(runSync(api.spaces()).size(), 2);
    // Both shapes of the answer must decode to the same two spaces.
    files.wrapSpaces = true;
    EXPECT_EQ(runSync(api.spaces()).size(), 2);
    EXPECT_EQ(last().path, "/api/v1/mobile/files/spaces");

    // Without a parent the parameter is left out, not sent empty.
    runSync(api.nodes("s1", std::nullopt));
    EXPECT_EQ(last().path, "/api/v1/mobile/files/nodes");
    EXPECT_EQ(queryOf(last()), (QList<std::pair<QString, QString>>{{"spaceId", "s1"}}));

    // Folder d1 now holds n1 and n2, so a page size of one must give one item and a cursor for the
    // rest.
    files.pageSize = 1;
    files.addFile("n2", "s1", "b.txt", "b", QStringLiteral("d1"));
    const NodePage first = runSync(api.nodes("s1", QStringLiteral("d1")));
    EXPECT_EQ(queryOf(last()),
              (QList<std::pair<QString, QString>>{{"spaceId", "s1"}, {"parentId", "d1"}}));
    ASSERT_EQ(first.items.size(), 1);
    EXPECT_EQ(first.breadcrumbs, (QList<Breadcrumb>{{"d1", "Plans"}}));
    ASSERT_TRUE(first.nextCursor);
    // The cursor goes back just as it was received. The page is empty because this call asks for
    // trashed nodes and neither file has been trashed.
    const NodePage second = runSync(api.nodes("s1", QStringLiteral("d1"), true, first.nextCursor));
    EXPECT_EQ(queryOf(last()),
              (QList<std::pair<QString, QString>>{
                  {"spaceId", "s1"}, {"parentId", "d1"}, {"trashed", "true"}, {"cursor", "1"}}));
    EXPECT_TRUE(second.items.isEmpty());
}

TEST_F(FilesApiWire, EditsSendTheirBodiesInOrder)
{
    // Creating at the top of a space omits parentId. Compare the move below, which sends it as
    // null.
    const FileNode folder = runSync(api.createFolder("New", std::nullopt, "s1"));
    EXPECT_EQ(last().jsonKeys(), (QStringList{"spaceId", "name"}));
    EXPECT_EQ(folder.kind, NodeKind::folder);
    runSync(api.createFolder("Inner", QStringLiteral("d1"), "s1"));
    EXPECT_EQ(last().jsonKeys(), (QStringList{"spaceId", "parentId", "name"}));

    // Every edit carries the version it was based on. n1 starts at 1, the rename makes it 2, and
    // the first move makes it 3, which is why the second move sends 3.
    const FileNode renamed = runSync(api.rename(nodeOf("n1"), "b.txt"));
    EXPECT_EQ(last().method, "PATCH");
    EXPECT_EQ(last().path, "/api/v1/mobile/files/nodes/n1");
    EXPECT_EQ(last().body, R"({"name":"b.txt","expectedVersion":1})");
    EXPECT_EQ(renamed.version, 2);

    // A null parent means the top of the space and has to be written out. The space is sent only
    // when it differs from the node's own: s1 is left out here, s2 is named in the next move.
    runSync(api.move(renamed, std::nullopt, "s1"));
    EXPECT_EQ(last().body, R"({"parentId":null,"expectedVersion":2})");
    runSync(api.move(nodeOf("n1"), QStringLiteral("d1"), "s2"));
    EXPECT_EQ(last().body, R"({"parentId":"d1","spaceId":"s2","expectedVersion":3})");

    // The kept record still says version 2 although the node has been moved twice since, so the
    // server refuses the edit.
    const auto stale = apiErrorOf([&] { runSync(api.rename(renamed, "c.txt")); });
    ASSERT_TRUE(stale);
    EXPECT_EQ(stale->statusCode(), 409);
    EXPECT_EQ(stale->code(), "COLLABORATION_CONFLICT");

    runSync(api.trash("n1"));
    EXPECT_EQ(last().method, "DELETE");
    // Trashing only marks the node. It stays in the store, which is what lets restore take the
    // mark off again.
    EXPECT_TRUE(files.node("n1")->contains("trashedAt"));
    runSync(api.restore("n1"));
    EXPECT_EQ(last().path, "/api/v1/mobile/files/nodes/n1/restore");
    EXPECT_TRUE(last().body.isEmpty());
    EXPECT_FALSE(files.node("n1")->contains("trashedAt"));
}

TEST_F(FilesApiWire, IdsTravelAsOneEncodedSegmentOrNotAtAll)
{
    // A slash must not split the path and a percent sign must not start an escape, so they travel
    // as %2F and %25.
    files.addFile("a/b", "s1", "x", "x");
    files.addFile("%", "s1", "y", "y");
    runSync(api.trash("a/b"));
    EXPECT_EQ(last().path, "/api/v1/mobile/files/nodes/a%2Fb");
    EXPECT_TRUE(files.node("a/b")->contains("trashedAt"));
    runSync(api.restore("%"));
    EXPECT_EQ(last().path, "/api/v1/mobile/files/nodes/%25/restore");
    // The text %2F inside this id is plain text, so its percent sign is encoded again to %252F.
    // The 404 comes from the server, which shows that the odd id was sent.
    const auto unknown = apiErrorOf([&] { runSync(api.receivedChunks("..%2F?#")); });
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->statusCode(), 404);
    EXPECT_EQ(last().path, "/api/v1/mobile/files/uploads/..%252F%3F%23");

    // Encoding leaves dots as they are, so "." and ".." would act as path steps, and an empty id
    // would name a different path. These ids must fail before anything is sent, which the
    // unchanged request count proves.
    const qsizetype sent = pbx.server().requests().size();
    for (const char *id : {".", "..", ""}) {
        SCOPED_TRACE(id);
        const QString bad = QString::fromLatin1(id);
        for (const auto &call : std::initializer_list<std::function<void()>>{
                 [&] { runSync(api.trash(bad)); },
                 [&] { runSync(api.thumbnail(bad)); },
                 [&] { runSync(api.cancelUpload(bad)); },
                 [&] { runSync(api.completeUpload(bad, "0")); },
             }) {
            const auto error = apiErrorOf(call);
            ASSERT_TRUE(error);
            EXPECT_EQ(error->code(), "API_RESPONSE_INVALID");
        }
    }
    EXPECT_EQ(pbx.server().requests().size(), sent);
}

TEST_F(FilesApiWire, ContentAsksForRangesOnlyFromTheSecondByte)
{
    // Reads the whole body before returning, so the stream does not outlive the call. The result
    // is status, body and etag.
    const auto fetch = [&](qint64 from, std::optional<QString> etag) {
        ApiByteStream stream = runSync(api.content("n1", CancelToken(), from, etag));
        const QByteArray body = runSync(stream.readAll());
        return std::tuple(stream.statusCode, body, stream.etag);
    };
    // From byte 0 there is nothing to resume, so the given etag is ignored and neither header is
    // sent.
    const auto [status, body, etag] = fetch(0, QStringLiteral("\"old\""));
    EXPECT_EQ(status, 200);
    EXPECT_EQ(body, "hello world");
    EXPECT_TRUE(last().header("range").isEmpty());
    EXPECT_TRUE(last().header("if-range").isEmpty());
    ASSERT_TRUE(etag);

    // Offset 6 skips "hello " and leaves "world".
    const auto [partStatus, part, partTag] = fetch(6, std::nullopt);
    EXPECT_EQ(last().header("range"), "bytes=6-");
    EXPECT_TRUE(last().header("if-range").isEmpty());
    EXPECT_EQ(partStatus, 206);
    EXPECT_EQ(part, "world");

    const auto [sameStatus, same, sameTag] = fetch(6, etag);
    EXPECT_EQ(last().header("if-range"), etag->toUtf8());
    EXPECT_EQ(sameStatus, 206);

    // This etag is not the current one, so the server answers 200 with everything. A caller that
    // resumes must look at the status before adding the bytes to what it has.
    const auto [changedStatus, whole, changedTag] = fetch(6, QStringLiteral("\"n1-0\""));
    EXPECT_EQ(changedStatus, 200) << "a changed content comes whole";
    EXPECT_EQ(whole, "hello world");

    // The last byte has offset 10, so 11 is the first offset out of range.
    const auto beyond = apiErrorOf([&] { fetch(11, std::nullopt); });
    ASSERT_TRUE(beyond);
    EXPECT_EQ(beyond->statusCode(), 416);
}

TEST_F(FilesApiWire, Thumbnails)
{
    // The literal has nine characters. A length of 10 also takes in its closing zero byte, so the
    // body has to be carried by length and not cut at a zero.
    const QByteArray jpeg("\xff\xd8 a jpeg", 10);
    runSync(api.putThumbnail("n1", jpeg));
    EXPECT_EQ(last().method, "PUT");
    EXPECT_EQ(last().header("content-type"), "image/jpeg");
    EXPECT_EQ(last().header("content-length"), "10");
    EXPECT_EQ(last().body, jpeg);
    EXPECT_EQ(runSync(api.thumbnail("n1")), jpeg);
    // An empty thumbnail is a valid answer and comes back as empty bytes, not as an error.
    files.thumbnails.insert("n1", QByteArray());
    EXPECT_TRUE(runSync(api.thumbnail("n1")).isEmpty());
}

TEST_F(FilesApiWire, AnUploadFromTicketToNode)
{
    const QByteArray content("0123456789");
    // Ten bytes in chunks of four make three chunks: 4, 4 and 2. The leading true adds the purpose
    // key, which the second upload leaves out.
    const UploadTicket ticket =
        runSync(api.createUpload(true, "text/plain", "up.txt", QStringLiteral("d1"), 10, "s1"));
    EXPECT_EQ(last().jsonKeys(),
              (QStringList{"spaceId", "parentId", "name", "sizeBytes", "mime", "purpose"}));
    EXPECT_EQ(last().json().toObject().value("purpose"), "attachment");
    EXPECT_EQ(ticket.chunkBytes, 4);
    EXPECT_EQ(ticket.chunkCount, 3);
    const UploadTicket other =
        runSync(api.createUpload(false, "text/plain", "other.txt", std::nullopt, 1, "s1"));
    EXPECT_EQ(last().jsonKeys(), (QStringList{"spaceId", "name", "sizeBytes", "mime"}));

    // Chunk 1 is skipped on purpose to leave a gap. Chunk 2 starts at offset 8, where only two
    // bytes remain, hence the content length of 2.
    for (qint64 i : {0, 2}) {
        runSync(api.uploadChunk(ticket.uploadId, i, content.mid(i * 4, 4), {}, CancelToken()));
        EXPECT_EQ(last().header("content-type"), "application/octet-stream");
    }
    EXPECT_EQ(last().path, "/api/v1/mobile/files/uploads/" + ticket.uploadId + "/chunks/2");
    EXPECT_EQ(last().header("content-length"), "2");
    EXPECT_EQ(runSync(api.receivedChunks(ticket.uploadId)), (std::set<qint64>{0, 2}));
    // Chunks may arrive in any order, so the gap can be filled last.
    runSync(api.uploadChunk(ticket.uploadId, 1, content.mid(4, 4), {}, CancelToken()));

    // A wrong checksum fails the call but keeps the upload, so completing it again with the right
    // one works.
    const auto mismatch = apiErrorOf([&] { runSync(api.completeUpload(ticket.uploadId, "00")); });
    ASSERT_TRUE(mismatch);
    EXPECT_EQ(mismatch->code(), "FILES_CHECKSUM_MISMATCH");
    const QString sha =
        QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
    const FileNode made = runSync(api.completeUpload(ticket.uploadId, sha));
    EXPECT_EQ(last().body, QByteArray(R"({"sha256":")") + sha.toLatin1() + "\"}");
    EXPECT_EQ(made.name, "up.txt");
    EXPECT_EQ(made.sizeBytes, 10);
    EXPECT_EQ(files.contentOf(made.id), content);

    // The finished file now has this name in d1, so the clash is reported when the upload is
    // created, before any bytes are sent.
    const auto conflict = apiErrorOf([&] {
        runSync(api.createUpload(false, "text/plain", "up.txt", QStringLiteral("d1"), 1, "s1"));
    });
    ASSERT_TRUE(conflict);
    EXPECT_EQ(conflict->code(), "FILES_NAME_CONFLICT");
    runSync(api.cancelUpload(other.uploadId));
    EXPECT_EQ(last().method, "DELETE");
    EXPECT_FALSE(files.uploads.contains(other.uploadId));
}

TEST_F(FilesApiWire, FaultsAndBadAnswers)
{
    // The last argument says how many requests get the scripted answer: here one, below none to
    // end it, and without it the fault stays. The exception keeps the status 200, so only its code
    // tells that the body was not usable.
    files.failWith(FakePbxFiles::Route::spaces, HttpResponse::json(200, R"({"spaces":[]})"), 1);
    const auto invalid = apiErrorOf([&] { runSync(api.spaces()); });
    ASSERT_TRUE(invalid);
    EXPECT_EQ(invalid->code(), "API_RESPONSE_INVALID");
    EXPECT_EQ(invalid->statusCode(), 200);

    files.failWith(FakePbxFiles::Route::nodes, HttpResponse::json(200, "[]"), 1);
    EXPECT_EQ(apiErrorOf([&] { runSync(api.nodes("s1", std::nullopt)); })->code(),
              "API_RESPONSE_INVALID");

    // The network layer may try a cut request once more, so every request is cut until then.
    files.failWith(FakePbxFiles::Route::spaces, HttpResponse::ofMode(HttpResponse::Mode::close));
    const auto cut = apiErrorOf([&] { runSync(api.spaces()); });
    ASSERT_TRUE(cut);
    // Zero stands for no HTTP answer at all.
    EXPECT_EQ(cut->statusCode(), 0);
    files.failWith(FakePbxFiles::Route::spaces, HttpResponse::ofMode(HttpResponse::Mode::close), 0);

    files.disabled = true;
    EXPECT_EQ(apiErrorOf([&] { runSync(api.spaces()); })->code(), "COLLABORATION_DISABLED");
    files.disabled = false;
    // n1 lies in d1, so marking that folder makes the server refuse to move the file out.
    files.olderContentFolders.insert("d1");
    EXPECT_EQ(apiErrorOf([&] { runSync(api.move(nodeOf("n1"), std::nullopt, "s1")); })->code(),
              "COLLABORATION_FORBIDDEN");
    EXPECT_EQ(apiErrorOf([&] { runSync(api.trash("missing")); })->code(),
              "COLLABORATION_NOT_FOUND");
}

} // namespace
