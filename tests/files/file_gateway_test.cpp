/*
 * Runs the file gateway against real files under the home folder and checks what ends up on disk.
 * Each test starts and ends with a wipe, and a folder beside the gateway's own holds a file whose
 * content shows whether anything escaped. Gateway calls return tasks that runSync drives to their
 * end, so the checks read in plain order. Most tests ask downloadTarget for a path first, since
 * that call also creates the folder which the later write, rename or thumbnail works in.
 */
#include "features/files/file_gateway.h"
#include "features/files/file_places.h"
#include "features/files/io_file_gateway.h"

#include "support/run_sync.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace halvestra;

namespace {

// The ASSERT needs a function returning void, and on failure it leaves this helper only, not the
// calling test. The content reaches the disk when the QFile goes out of scope.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// A file that can't be opened reads as empty, so a missing file and an empty one look the same to
// the caller.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every entry under the test's home but the gateway's two folders.
QStringList entriesOutside()
{
    const QString home = QDir::homePath();
    QStringList entries;
    QDirIterator it(home, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!path.startsWith(uploadsFolder()) && !path.startsWith(downloadsFolder()))
            entries << path;
    }
    // The iterator promises no order, so the list is sorted to let two snapshots be compared with
    // ==.
    entries.sort();
    return entries;
}

// A byte source over fixed chunks that fails after them when asked to.
ByteChunks chunksOf(QList<QByteArray> chunks, bool failAtEnd = false)
{
    // The chunks sit behind a shared pointer so that every copy of the callable drains the same
    // list and no chunk is handed out twice.
    auto left = std::make_shared<QList<QByteArray>>(std::move(chunks));
    return [left, failAtEnd]() -> QCoro::Task<std::optional<QByteArray>> {
        if (left->isEmpty()) {
            if (failAtEnd)
                throw std::runtime_error("the stream broke");
            co_return std::nullopt;
        }
        co_return left->takeFirst();
    };
}

int openDescriptorsTo(const QString &path)
{
    int count = 0;
    const QString real = QFileInfo(path).canonicalFilePath();
    // Entries here are links to whatever each descriptor has open. The target is made canonical
    // first because the links hold resolved paths.
    for (const QFileInfo &fd : QDir("/proc/self/fd").entryInfoList(QDir::System | QDir::Files)) {
        if (fd.symLinkTarget() == real)
            ++count;
    }
    return count;
}

class FileGatewayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Files left by a run that stopped halfway would otherwise count as results of this test.
        runSync(gateway.wipe());
        outside = QDir::homePath() + "/outside";
        QDir().mkpath(outside);
        writeFile(outside + "/keep.txt", "mine");
    }
    void TearDown() override { runSync(gateway.wipe()); }

    IoFileGateway gateway{true};
    QString outside;
};

TEST_F(FileGatewayTest, DownloadTargetsStayInTheirFolder)
{
    // The folder is the id and the version joined by a dash, so id n1 at version 3 gives n1-3. The
    // slash in the name becomes an underscore and can't open another level.
    EXPECT_EQ(runSync(gateway.downloadTarget("n1", 3, "a/b.txt")),
              downloadsFolder() + "/n1-3/a_b.txt");
    EXPECT_TRUE(QFileInfo(downloadsFolder() + "/n1-3").isDir());

    // The snapshot leaves out the gateway's folders, so the writes in the loop below show up in it
    // only if they land elsewhere.
    const QStringList before = entriesOutside();
    // Each of these characters takes two bytes in UTF-8, so the name is 604 bytes long although it
    // has 304 characters. A limit counted in characters would let too much through.
    const QString longName = QString(300, QChar(0x00e9)) + ".txt";
    // Ids and names that try to climb or that no file system would take. Slashes and backslashes
    // turn into underscores, control characters are dropped, and a name that is empty or only dots
    // becomes "file".
    const struct
    {
        QString id;
        QString name;
        QString expectedName; // empty: only checked to stay inside
    } cases[] = {
        {"..", "x", "x"},
        {".", "..", "file"},
        {"../../outside", "keep.txt", "keep.txt"},
        {"a/b", "../../outside/keep.txt", ".._.._outside_keep.txt"},
        {"a\\b", "..\\..\\x", ".._.._x"},
        {"", "", "file"},
        {"n 1?#", QStringLiteral("tab\there\nnul") + QChar(0) + "end", "tabherenulend"},
        {"n2", ".", "file"},
        {"n3", longName, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id.toStdString() + " / " + c.name.toStdString());
        const QString target = runSync(gateway.downloadTarget(c.id, 7, c.name));
        const QFileInfo info(target);

        // The target lies exactly one folder below the downloads folder, even for an id such as
        // ".." that would climb if used as it is.
        EXPECT_EQ(QFileInfo(info.path()).path(), downloadsFolder());
        EXPECT_TRUE(info.dir().exists());
        if (!c.expectedName.isEmpty()) {
            EXPECT_EQ(info.fileName(), c.expectedName);
        }
        // The 5 is the length of ".part". A name may take at most 250 bytes, so that the temporary
        // name used next still fits in the usual 255.
        EXPECT_LE(info.fileName().toUtf8().size() + 5, 255);
        // The same steps as a download: write under a temporary name, then rename to the final
        // one. Both paths have to be accepted by the gateway.
        runSync(gateway.write(target + ".part", chunksOf({"data"}), false, [](qint64) {}));
        runSync(gateway.rename(target + ".part", target));
        EXPECT_EQ(readFile(target), "data");
        runSync(gateway.remove(target));
        EXPECT_FALSE(QFileInfo::exists(target));
    }
    EXPECT_EQ(entriesOutside(), before);
    EXPECT_EQ(readFile(outside + "/keep.txt"), "mine");
}

TEST_F(FileGatewayTest, TamperedPathsAreRefused)
{
    const QString target = runSync(gateway.downloadTarget("n1", 1, "f"));
    // The file has to exist, so that a refused rename below is refused for its destination and not
    // for a missing source.
    runSync(gateway.write(target, chunksOf({"f"}), false, [](qint64) {}));
    // The text begins with the downloads folder, so comparing prefixes alone would accept it. Once
    // the ".." parts are resolved it points at keep.txt.
    const QString climbing = downloadsFolder() + "/n1-1/../" +
                             QDir(downloadsFolder()).relativeFilePath(outside + "/keep.txt");
    const QString escapes[] = {
        outside + "/keep.txt",
        climbing,
        downloadsFolder() + "/../outside-sibling",
        downloadsFolder(),
    };
    for (const QString &path : escapes) {
        SCOPED_TRACE(path.toStdString());
        // Removing something that isn't there needn't fail, so the refusal is expected only where
        // the path exists. The sibling path doesn't, and skips this check.
        if (QFileInfo::exists(path)) {
            EXPECT_THROW(runSync(gateway.remove(path)), FileAccessError);
        }
        EXPECT_THROW(runSync(gateway.write(path, chunksOf({"x"}), false, [](qint64) {})),
                     FileAccessError);
        EXPECT_THROW(runSync(gateway.rename(target, path)), FileAccessError);
    }
    // None of the refused renames may have moved or changed the source.
    EXPECT_EQ(readFile(target), "f");
    // QFile::link doesn't replace an existing file, so the name has to be free before the link is
    // made.
    runSync(gateway.remove(target));
    // A link planted where a download goes would carry the bytes out.
    ASSERT_TRUE(QFile::link(outside + "/keep.txt", target));
    EXPECT_THROW(runSync(gateway.write(target, chunksOf({"evil"}), false, [](qint64) {})),
                 FileAccessError);
    // A folder link inside leads outside as well.
    ASSERT_TRUE(QFile::link(outside, downloadsFolder() + "/n9-1"));
    EXPECT_THROW(runSync(gateway.remove(downloadsFolder() + "/n9-1/keep.txt")), FileAccessError);
    EXPECT_EQ(readFile(outside + "/keep.txt"), "mine");
    runSync(gateway.remove(target));
    // Asks about the link itself. QFileInfo::exists would follow it and answer for the file it
    // points to.
    EXPECT_FALSE(QFileInfo(target).isSymLink()) << "the link itself may go";
}

TEST_F(FileGatewayTest, AdoptCopiesOnTheDesktopAndMovesOnAPhone)
{
    QTemporaryDir picked;
    const QString source = picked.filePath("scan.pdf");
    writeFile(source, "pdf");
    // The source is made executable so that the checks on the copy can tell whether its
    // permissions were carried over.
    QFile::setPermissions(source, QFile::permissions(source) | QFileDevice::ExeOwner);

    const QString copy =
        runSync(gateway.adopt(PickedFile{source, "scan.pdf", 3, "application/pdf"}));
    EXPECT_EQ(QFileInfo(copy).path(), uploadsFolder());
    EXPECT_EQ(readFile(copy), "pdf");
    EXPECT_TRUE(QFileInfo::exists(source));
    // Qt keeps permissions as hex digits for owner, current user, group and others. 0x6600 is read
    // and write for the first two and nothing for the rest.
    EXPECT_EQ(QFile::permissions(copy).toInt() & 0x7777, 0x6600) << "0600, not executable";
    EXPECT_EQ(QFile::permissions(uploadsFolder()).toInt() & 0x0077, 0) << "0700";

    // With false the gateway moves the picked file instead of copying it, so the source is gone
    // afterwards.
    IoFileGateway phone(false);
    const QString moved =
        runSync(phone.adopt(PickedFile{source, "scan.pdf", 3, "application/pdf"}));
    EXPECT_FALSE(QFileInfo::exists(source));
    EXPECT_EQ(readFile(moved), "pdf");
    // Both adoptions used the name scan.pdf, yet the second must get a path of its own and leave
    // the first file alone.
    EXPECT_NE(moved, copy);

    // A folder the user may not change: the move is refused, so the file is copied. Root may
    // change any folder, so only another user sees the refusal.
    if (geteuid() == 0)
        return;
    // The move above took the source away, so it is written anew, with other content to tell the
    // two apart.
    writeFile(source, "again");
    // Without write permission on the folder its entries can't be taken out, which makes the move
    // fail while the file stays readable.
    ASSERT_TRUE(
        QFile::setPermissions(picked.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const QString copied =
        runSync(phone.adopt(PickedFile{source, "scan.pdf", 5, "application/pdf"}));
    // Given back before the checks, as the temporary folder couldn't delete its contents
    // otherwise.
    QFile::setPermissions(picked.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_TRUE(QFileInfo::exists(source));
    EXPECT_EQ(readFile(copied), "again");
    EXPECT_FALSE(QFileInfo(copied).isExecutable());
}

TEST_F(FileGatewayTest, AdoptingAMissingFileFails)
{
    EXPECT_THROW(runSync(gateway.adopt(PickedFile{outside + "/gone", "gone", 1, "x"})),
                 FileAccessError);
}

TEST_F(FileGatewayTest, WritingAndReading)
{
    const QString target = runSync(gateway.downloadTarget("n1", 1, "f.bin"));
    QList<qint64> reported;
    runSync(gateway.write(target, chunksOf({"abc", "de"}), false,
                          [&](qint64 length) { reported << length; }));
    // The callback gets the length of each chunk, not the running total: 3 for "abc", then 2 for
    // "de".
    EXPECT_EQ(reported, (QList<qint64>{3, 2}));
    // The third argument asks for appending. With false the file is cut to nothing before the
    // first chunk.
    runSync(gateway.write(target, chunksOf({"fg"}), true, [](qint64) {}));
    EXPECT_EQ(readFile(target), "abcdefg");
    // The mask covers the execute bits of owner and current user and all bits of group and others.
    EXPECT_EQ(QFile::permissions(target).toInt() & 0x1177, 0) << "0600, never executable";
    EXPECT_EQ(QFile::permissions(QFileInfo(target).path()).toInt() & 0x0077, 0);

    // Arguments are offset and length. In "abcdefg" offset 2 and length 3 give "cde"; a range over
    // the end is shortened, and one wholly past it is empty. Only a missing file throws.
    EXPECT_EQ(runSync(gateway.readChunk(target, 2, 3)), "cde");
    EXPECT_EQ(runSync(gateway.readChunk(target, 5, 10)), "fg");
    EXPECT_EQ(runSync(gateway.readChunk(target, 50, 10)), "");
    EXPECT_THROW(runSync(gateway.readChunk(target + "x", 0, 1)), FileAccessError);
    EXPECT_EQ(runSync(gateway.lengthOf(target)), 7);
    // A missing file has length -1, which keeps it apart from an empty one.
    EXPECT_EQ(runSync(gateway.lengthOf(target + "x")), -1);

    // The source's own exception comes through unchanged, and the bytes written before it stay in
    // the file.
    EXPECT_THROW(runSync(gateway.write(target, chunksOf({"xy"}, true), false, [](qint64) {})),
                 std::runtime_error);
    EXPECT_EQ(readFile(target), "xy") << "truncated, then what arrived before the failure";
    // The failed write must still have closed its file.
    EXPECT_EQ(openDescriptorsTo(target), 0);

    runSync(gateway.remove(target));
    // Removing twice is allowed: a path that is already gone counts as success.
    runSync(gateway.remove(target));
    EXPECT_EQ(runSync(gateway.lengthOf(target)), -1);
}

TEST_F(FileGatewayTest, Sha256MatchesTheSystemToolWithoutHoldingTheLoop)
{
    const QString small = runSync(gateway.downloadTarget("n1", 1, "small"));
    QByteArray content;
    // The bytes vary, so a chunk read twice, skipped or out of order would change the digest.
    for (int i = 0; i < 300000; ++i)
        content += char(i * 7);
    writeFile(small, content);
    QProcess tool;
    tool.start("sha256sum", {small});
    ASSERT_TRUE(tool.waitForFinished());
    // The tool prints 64 hex digits followed by the file name, so only the digits are kept.
    EXPECT_EQ(runSync(gateway.sha256Of(small)),
              QString::fromLatin1(tool.readAllStandardOutput().left(64)));
    EXPECT_THROW(runSync(gateway.sha256Of(small + "x")), FileAccessError);

    const QString large = runSync(gateway.downloadTarget("n2", 1, "large"));
    {
        QFile file(large);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Growing the file by resize gives 256 MiB of zero bytes without writing them, enough for
        // hashing to take measurable time.
        ASSERT_TRUE(file.resize(256LL * 1024 * 1024));
    }
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(5);
    EXPECT_EQ(runSync(gateway.sha256Of(large)),
              "a6d72ac7690f53be6ae46ba88506bd97302a093f7108472bd9efc3cefda06484");
    // The timer fires only while the event loop runs. Hashing on this thread in one go would leave
    // the count near zero.
    EXPECT_GE(ticks, 3);
}

TEST_F(FileGatewayTest, WipeTakesBothFolders)
{
    // SetUp has wiped already, so this call shows that wiping with no folders present is no error.
    runSync(gateway.wipe());
    runSync(gateway.downloadTarget("n1", 1, "f"));
    // The second call for the same id and version meets a folder that exists and must accept it.
    writeFile(runSync(gateway.downloadTarget("n1", 1, "f")), "x");
    QTemporaryDir picked;
    writeFile(picked.filePath("a"), "a");
    runSync(gateway.adopt(PickedFile{picked.filePath("a"), "a", 1, "text/plain"}));
    runSync(gateway.wipe());
    EXPECT_FALSE(QFileInfo::exists(uploadsFolder()));
    EXPECT_FALSE(QFileInfo::exists(downloadsFolder()));
    EXPECT_EQ(readFile(outside + "/keep.txt"), "mine");
}

QByteArray png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return bytes;
}

// Finds the VmRSS line, drops the six characters of its label and takes the number before the
// unit. Gives 0 if there is no such line.
qint64 residentKiB()
{
    QFile status("/proc/self/status");
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

// The CRC-32 that PNG uses, bit by bit. Subtracting the lowest bit from zero gives a mask of all
// ones or all zeros, which applies the polynomial only when that bit was set.
quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A valid PNG of one pixel whose header then declares the given size: a few kilobytes that a
// decoder would turn into gigabytes.
QByteArray pngDeclaring(quint32 width, quint32 height)
{
    QByteArray bytes = png(QImage(1, 1, QImage::Format_RGB32));
    const auto put = [&](int at, quint32 value) {
        // PNG numbers are big-endian, so the shifts run 24, 16, 8, 0.
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = char(value >> (24 - 8 * i));
    };
    // The IHDR chunk: length at 8, "IHDR" at 12, width at 16, height at 20, its CRC at 29.
    put(16, width);
    put(20, height);
    // Comes after both sizes, since the sum covers them: 4 bytes of chunk type and 13 of data,
    // from 12 to 28. With a stale sum a decoder could reject the file before looking at its size.
    put(29, crc32(bytes.mid(12, 17)));
    return bytes + QByteArray(4000, '\0');
}

TEST_F(FileGatewayTest, Thumbnails)
{
    // The file x is never written; the call serves to create the folder that holds the pictures.
    const QString folder = runSync(gateway.downloadTarget("t", 1, "x"));
    const QString base = QFileInfo(folder).path() + "/";

    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(QColor(30, 120, 200));
    writeFile(base + "p.png", png(picture));
    const auto thumb = runSync(gateway.thumbnail(base + "p.png", "image/png"));
    ASSERT_TRUE(thumb);
    EXPECT_LE(thumb->size(), 65536);
    // Every JPEG stream begins with these two bytes, so the PNG was encoded anew and not passed
    // through.
    EXPECT_TRUE(thumb->startsWith("\xff\xd8"));
    const QImage decoded = QImage::fromData(*thumb, "jpeg");
    EXPECT_EQ(decoded.size(), QSize(400, 300));
    // The same picture under another MIME type gives nothing, so the type passed in decides as
    // well as the content.
    EXPECT_EQ(runSync(gateway.thumbnail(base + "p.png", "application/pdf")), std::nullopt);

    // The zeros follow a complete picture that would still decode, so it is the size of the file
    // that rules it out.
    writeFile(base + "big.png", png(picture) + QByteArray(45 * 1024 * 1024, '\0'));
    EXPECT_EQ(runSync(gateway.thumbnail(base + "big.png", "image/png")), std::nullopt);

    writeFile(base + "bomb.png", pngDeclaring(60000, 60000));
    const qint64 before = residentKiB();
    EXPECT_EQ(runSync(gateway.thumbnail(base + "bomb.png", "image/png")), std::nullopt);
    // The counts are in KiB, so the limit is 64 MiB. Decoding 60000 x 60000 pixels at 4 bytes each
    // would need about 14 GB.
    EXPECT_LT(residentKiB() - before, 64 * 1024);

    // Two 1 x 1 frames, red then blue.
    const QByteArray gif =
        QByteArray::fromHex("47494638396101000100800000ff00000000ff"
                            "2c000000000100010000020244010021f90400000000002c0000000001000100000202"
                            "4c01003b");
    writeFile(base + "two.gif", gif);
    const auto first = runSync(gateway.thumbnail(base + "two.gif", "image/gif"));
    ASSERT_TRUE(first);
    const QColor pixel = QImage::fromData(*first, "jpeg").pixelColor(0, 0);
    // JPEG is lossy, so the first frame's red is checked with wide margins instead of an exact
    // colour.
    EXPECT_GT(pixel.red(), 180);
    EXPECT_LT(pixel.blue(), 80);

    writeFile(base + "photo.heic", QByteArray::fromHex("0000001c66747970686569630000000068656963") +
                                       QByteArray(2000, 'h'));
    // A picture that yields no thumbnail gives an empty result, not an exception, so callers can
    // carry on without one.
    EXPECT_EQ(runSync(gateway.thumbnail(base + "photo.heic", "image/heic")), std::nullopt);
}

} // namespace
