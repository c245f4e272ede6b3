/*
 * Checks how the transfer queue downloads a file from the fake PBX to disk and takes up an
 * interrupted one. Each test signs in with start(), adds one node, asks the queue for it and
 * compares the file at the gateway's target path with the bytes the PBX served. Until a download
 * is whole, its bytes sit beside the target under the same name plus ".part", and that file's size
 * decides where the next request begins. The tests provoke a stop through a cut, a short body or
 * the call screen, then let the queue go on with pulse() or by lifting the block.
 */
#include "transfer_fixture.h"

#include "features/files/file_gateway.h"

#include "support/run_sync.h"
#include "support/wait_until.h"

#include <QFile>
#include <QFileInfo>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

// The pattern repeats after 20 characters: 'a' gives "abc…t" five times over. Another first
// character gives other bytes at each position, so content mixed from two sources shows in a
// comparison.
QByteArray hundredBytes(char first)
{
    QByteArray bytes;
    for (int i = 0; i < 100; ++i)
        bytes.append(char(first + i % 20));
    return bytes;
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class DownloadTest : public TransferTest
{
protected:
    // The NodeRef repeats by hand what the PBX now holds. Its size is the one the queue is told to
    // expect, which a short body is measured against.
    NodeRef added(const QByteArray &bytes)
    {
        files.addFile("n1", "p", "report.pdf", bytes);
        return NodeRef{"n1", "report.pdf", bytes.size(), "application/pdf", false};
    }
    QString target(const NodeRef &node)
    {
        return runSync(gateway->downloadTarget(node.id, 0, node.name));
    }
    // Uploads in the same list are passed over. Tests that dereference the result at once rely on
    // download() having listed the transfer by the time it returns.
    std::optional<Transfer> downloadOf(const QString &nodeId)
    {
        for (const Transfer &t : list()) {
            if (t.kind == TransferKind::download && t.nodeId == nodeId)
                return t;
        }
        return std::nullopt;
    }
    QList<HttpRequest> contentRequests()
    {
        QList<HttpRequest> matching;
        for (const HttpRequest &request : files.requests()) {
            if (request.path.endsWith("/content"))
                matching << request;
        }
        return matching;
    }
    // A download of the node whose content the PBX cuts after 40 bytes; its id once it waits
    // to go on, else nothing.
    QString cutAtForty(const NodeRef &node)
    {
        // The cut has to be set before the download is asked for, or the whole body could go out
        // first.
        files.cutContent(40);
        runSync(queue()->download(node, false, 0));
        const QString id = downloadOf(node.id)->id;
        return reaches(id, FileTransferStatus::waiting) ? id : QString();
    }
    // Bumps the node's version: its content and ETag change.
    void change(const QByteArray &bytes)
    {
        // Edits a copy and writes it back. Index 0 is right only because the tests here add a
        // single node, "n1".
        QJsonObject node = *files.node("n1");
        node.insert("version", node.value("version").toInteger() + 1);
        node.insert("sizeBytes", bytes.size());
        files.nodes[0] = node;
        files.setContent("n1", bytes);
    }
};

} // namespace

TEST_F(DownloadTest, ARepeatedDownloadWaitsAndThenOpensTheFileThere)
{
    start();
    const NodeRef node = added(hundredBytes('a'));
    // In the background the first download cannot start, so the second request surely meets it
    // still in the list and has to join it rather than add a second entry.
    setForeground(false);
    runSync(queue()->download(node, true, 0));
    runSync(queue()->download(node, true, 0));
    EXPECT_EQ(list().size(), 1);
    setForeground(true);
    const QString id = downloadOf("n1")->id;
    ASSERT_TRUE(reaches(id, FileTransferStatus::done));
    EXPECT_EQ(contentOf(target(node)), hundredBytes('a'));
    // One entry, although the file was asked for twice: the joined requests open it once.
    EXPECT_EQ(gateway->opened, QStringList{target(node)});
    app.clock->advance(3s);
    EXPECT_TRUE(list().isEmpty());

    // The file is already at its target, so this request opens it straight away: a second opening,
    // but still one content request and nothing in the list.
    runSync(queue()->download(node, true, 0));
    EXPECT_EQ(gateway->opened.size(), 2);
    EXPECT_EQ(contentRequests().size(), 1);
    EXPECT_TRUE(list().isEmpty());

    // A copy the system cannot open shows as such, and stays for the next try.
    gateway->opens = false;
    runSync(queue()->download(node, true, 0));
    ASSERT_EQ(list().size(), 1);
    EXPECT_EQ(list().first().failure->code, "CLIENT_CANNOT_OPEN");
    EXPECT_TRUE(QFileInfo::exists(target(node)));
}

TEST_F(DownloadTest, ACutDownloadResumesWithRangeAndIfRange)
{
    start();
    const NodeRef node = added(hundredBytes('a'));
    const QString id = cutAtForty(node);
    ASSERT_FALSE(id.isEmpty());
    // Nothing may appear under the final name before the content is whole; the 40 bytes received
    // are in the partial file only.
    EXPECT_FALSE(QFileInfo::exists(target(node)));
    EXPECT_EQ(QFileInfo(target(node) + ".part").size(), 40);
    pulse();
    ASSERT_TRUE(reaches(id, FileTransferStatus::done));
    const QList<HttpRequest> asked = contentRequests();
    ASSERT_EQ(asked.size(), 2);
    // Bytes 0 to 39 are on disk, so the resume asks from offset 40. If-Range ties that request to
    // the version those bytes came from.
    EXPECT_EQ(asked.at(1).header("range"), "bytes=40-");
    EXPECT_EQ(asked.at(1).header("if-range"), FakePbxFiles::etagOf(*files.node("n1")));
    EXPECT_EQ(contentOf(target(node)), hundredBytes('a'));
    EXPECT_FALSE(QFileInfo::exists(target(node) + ".part"));
    // The download was asked for with false as its second argument, so finishing it opens nothing.
    EXPECT_TRUE(gateway->opened.isEmpty());
}

TEST_F(DownloadTest, AChangedRemoteFileIsFetchedWholeAgain)
{
    start();
    const NodeRef node = added(hundredBytes('a'));
    const QString id = cutAtForty(node);
    ASSERT_FALSE(id.isEmpty());
    // The ETag the resume sends no longer matches: the PBX answers 200 with the new content.
    const QByteArray changed = hundredBytes('k').left(70);
    change(changed);
    pulse();
    ASSERT_TRUE(reaches(id, FileTransferStatus::done));
    // The 40 old bytes have to be dropped: appending to them would leave a file that starts with
    // the 'a' pattern. The new content is also shorter than the size the NodeRef stated, 70 bytes
    // instead of 100.
    EXPECT_EQ(contentOf(target(node)), changed);
}

TEST_F(DownloadTest, ARangePastTheEndStartsOver)
{
    start();
    const NodeRef node = added(hundredBytes('a'));
    // A partial file as long as the content: the PBX answers 416.
    const QString part = target(node) + ".part";
    QFile planted(part);
    ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
    planted.write(hundredBytes('z'));
    // Closing writes the buffered bytes out, so the queue finds the full 100 when it looks at the
    // partial file.
    planted.close();
    runSync(queue()->download(node, false, 0));
    ASSERT_TRUE(reaches(downloadOf("n1")->id, FileTransferStatus::done));
    const QList<HttpRequest> asked = contentRequests();
    ASSERT_EQ(asked.size(), 2);
    // The last byte of the content has offset 99, so a range from 100 cannot be met. The second
    // request therefore carries no range, and the planted 'z' bytes must not survive in the
    // result.
    EXPECT_EQ(asked.at(0).header("range"), "bytes=100-");
    EXPECT_TRUE(asked.at(1).header("range").isEmpty());
    EXPECT_EQ(contentOf(target(node)), hundredBytes('a'));
}

TEST_F(DownloadTest, AShortBodyLeavesNoFileAtTheTarget)
{
    start();
    const NodeRef node = added(hundredBytes('a'));
    // A chunked answer states no length, and this one ends at 60 of the node's 100 bytes.
    HttpResponse shortBody = HttpResponse::ofMode(HttpResponse::Mode::chunked);
    shortBody.chunks = {hundredBytes('a').left(60)};
    // The count of 1 spends the short answer on the first request; the resume gets the regular
    // one.
    files.failWith(FakePbxFiles::Route::content, shortBody, 1);
    runSync(queue()->download(node, false, 0));
    const QString id = downloadOf("n1")->id;
    // The body ended without an error, so only the comparison with the expected size can tell that
    // 40 bytes are still to come.
    ASSERT_TRUE(reaches(id, FileTransferStatus::waiting));
    EXPECT_FALSE(QFileInfo::exists(target(node)));
    pulse();
    ASSERT_TRUE(reaches(id, FileTransferStatus::done));
    EXPECT_EQ(contentRequests().last().header("range"), "bytes=60-");
    EXPECT_EQ(contentOf(target(node)), hundredBytes('a'));
}

TEST_F(DownloadTest, CancelDeletesThePartialFile)
{
    start();
    const NodeRef node = added(hundredBytes('a'));
    const QString id = cutAtForty(node);
    ASSERT_FALSE(id.isEmpty());
    queue()->cancel(id);
    // The deletion may finish after cancel() has returned, hence the wait.
    EXPECT_TRUE(waitUntil([&] { return !QFileInfo::exists(target(node) + ".part"); }));
    EXPECT_TRUE(list().isEmpty());
}

TEST_F(DownloadTest, ASlowBodyShowsItsProgressAndTheCallScreenStopsItWhereItWas)
{
    start();
    QByteArray bytes;
    // Counting numbers give text that does not repeat in a short cycle, so a piece lost or doubled
    // at the resume point changes the result.
    for (int i = 0; bytes.size() < 96 * 1024; ++i)
        bytes += QByteArray::number(i) + ' ';
    files.addFile("n1", "p", "slow.bin", bytes);
    const NodeRef node{"n1", "slow.bin", bytes.size(), "application/octet-stream", false};
    // 32 KiB a second: three seconds for the whole body, unless stopped.
    files.slowContent(32 * 1024);
    runSync(queue()->download(node, false, 0));
    const QString id = downloadOf("n1")->id;
    ASSERT_TRUE(waitUntil([&] {
        const auto t = downloadOf("n1");
        return t && t->doneBytes > 0;
    }));
    EXPECT_LT(downloadOf("n1")->progress(), 1.0);
    setCallScreen(true);
    ASSERT_TRUE(reaches(id, FileTransferStatus::queued));
    // How far the body came depends on timing, so the size is read from disk and the expected
    // range is built from it. The two bounds make sure that the stop really fell in the middle.
    const qint64 kept = QFileInfo(target(node) + ".part").size();
    EXPECT_GT(kept, 0);
    EXPECT_LT(kept, bytes.size());
    setCallScreen(false);
    ASSERT_TRUE(reaches(id, FileTransferStatus::done));
    ASSERT_EQ(contentRequests().size(), 2);
    EXPECT_EQ(contentRequests().last().header("range"), "bytes=" + QByteArray::number(kept) + '-');
    EXPECT_EQ(contentOf(target(node)), bytes);
}
