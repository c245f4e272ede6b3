/*
 * Does the app's file work on the local disk: takes in picked files, writes content chunk by
 * chunk, reads parts back, hashes, renames and deletes. Long work goes through onWorker, which
 * runs it on Qt's pool while the awaiting coroutine is suspended and brings a failure back as the
 * original exception; single renames, deletions and lookups run on the caller's thread. Paths to
 * be written, renamed or deleted are first checked against the app's own folders. A file can be
 * opened for writing only once its folder exists, which downloadTarget sees to for downloads.
 */
#include "features/files/io_file_gateway.h"

#include "features/files/file_digest.h"
#include "features/files/file_places.h"
#include "features/files/image_thumbnail.h"
#include "platform/private_folder/private_folder.h"
#include "runtime/platform_capabilities.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

namespace halvestra {

namespace {

constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

void makePrivateFolder(const QString &path)
{
    if (!ensurePrivateFolder(path))
        throw FileAccessError("cannot make a private folder");
}

void requireInside(const QString &path)
{
    if (!insideOwnFolders(path))
        throw FileAccessError("the path is outside the app's file folders");
}

// The work with its exception kept aside: an exception never crosses the future.
template<typename Work>
auto guarded(Work work, std::shared_ptr<std::exception_ptr> error)
{
    return [work = std::move(work), error]() mutable -> std::invoke_result_t<Work> {
        try {
            return work();
        } catch (...) {
            *error = std::current_exception();
            // A job that returns a value must still return one after a failure: a default-made
            // result, which onWorker drops once it sees the error. The result type therefore has
            // to be default-constructible.
            if constexpr (!std::is_void_v<std::invoke_result_t<Work>>)
                return {};
        }
    };
}

// Blocking file work on Qt's worker pool, awaited without blocking the UI thread; its
// exception is thrown again here as it was.
template<typename Work>
auto onWorker(Work work) -> QCoro::Task<std::invoke_result_t<Work>>
{
    using Result = std::invoke_result_t<Work>;
    // Shared by the job and this coroutine, so it lives as long as either needs it. Read it only
    // after the await, when the job has finished writing to it.
    const auto error = std::make_shared<std::exception_ptr>();
    QFuture<Result> future = QtConcurrent::run(guarded(std::move(work), error));
    if constexpr (std::is_void_v<Result>) {
        co_await future;
        if (*error)
            std::rethrow_exception(*error);
    } else {
        Result result = co_await future;
        if (*error)
            std::rethrow_exception(*error);
        co_return result;
    }
}

void copyOrMove(const QString &from, const QString &to, bool copy)
{
    // A successful rename leaves no original behind, while the fallback copy below leaves it where
    // it was. Neither call replaces an existing target.
    if (!copy && QFile::rename(from, to))
        return;
    // A move the file system refuses (a read-only source folder, another device) copies.
    if (!QFile::copy(from, to))
        throw FileAccessError("cannot copy the picked file");
}

// The steps that run on a worker are plain functions: GCC 12 miscompiles string literals in
// lambdas inside coroutines.
void removeFolders(const QStringList &folders)
{
    // A folder that does not exist counts as deleted, so wiping twice is no error.
    for (const QString &folder : folders) {
        QDir dir(folder);
        if (dir.exists() && !dir.removeRecursively())
            throw FileAccessError("cannot delete the app's file folder");
    }
}

QByteArray readPart(const QString &path, qint64 offset, qint64 length)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(offset))
        throw FileAccessError("cannot read the file");
    // Near the end of the file the result is shorter than asked: offset 10 and length 4 in a
    // 12-byte file give 2 bytes. A null array alone may just mean the end, so the file's error
    // decides.
    const QByteArray bytes = file.read(length);
    if (bytes.isNull() && file.error() != QFileDevice::NoError)
        throw FileAccessError("cannot read the file");
    return bytes;
}

void writeAll(QFile &file, const QByteArray &chunk)
{
    // A short write, as on a full disk, is a failure just like the -1 of a refused one.
    if (file.write(chunk) != chunk.size())
        throw FileAccessError("cannot write the file");
}

} // namespace

FileGateway::~FileGateway() = default;

IoFileGateway::IoFileGateway(bool copyOnAdopt)
    : m_copyOnAdopt(copyOnAdopt)
{}

QCoro::Task<QString> IoFileGateway::adopt(PickedFile file)
{
    const QString folder = uploadsFolder();
    makePrivateFolder(folder);
    // A random name keeps the picked file's own name out of the path and lets the same file be
    // adopted twice without a clash.
    const QString target = folder + u'/' + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Taken into a local so that the worker's lambda holds only values and never reads this
    // object.
    const bool copy = m_copyOnAdopt;
    const QString from = file.path;
    auto copying = onWorker([from, target, copy] {
        copyOrMove(from, target, copy);
        QFile::setPermissions(target, ownerOnly);
    });
    co_await std::move(copying);
    co_return target;
}

QCoro::Task<QString> IoFileGateway::downloadTarget(QString nodeId, qint64 version, QString name)
{
    const QString root = downloadsFolder();
    makePrivateFolder(root);
    // The node id and version choose the folder; the given name reaches only the last segment,
    // through safeFileName.
    const QString folder = root + u'/' + downloadFolderName(nodeId, version);
    makePrivateFolder(folder);
    co_return folder + u'/' + safeFileName(name);
}

QCoro::Task<qint64> IoFileGateway::lengthOf(QString path)
{
    const QFileInfo file(path);
    // -1 tells a missing path or a folder from an empty file, whose length is 0.
    co_return file.isFile() ? file.size() : -1;
}

QCoro::Task<bool> IoFileGateway::open(QString, QString)
{
    co_return false;
}

QCoro::Task<void> IoFileGateway::wipe()
{
    const QStringList folders{uploadsFolder(), downloadsFolder()};
    auto removing = onWorker([folders] { removeFolders(folders); });
    co_await std::move(removing);
}

QCoro::Task<void> IoFileGateway::write(QString path, ByteChunks chunks, bool append,
                                       std::function<void(qint64)> onChunk)
{
    requireInside(path);
    // A link planted in place of the file would carry the writes elsewhere.
    if (QFileInfo(path).isSymLink())
        throw FileAccessError("the file to write is a link");
    auto file = std::make_shared<QFile>(path);
    // Unbuffered hands each write straight to the system, so an error shows at the chunk that
    // caused it. Append keeps the bytes already there; Truncate starts again from none.
    const QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Unbuffered |
                                     (append ? QIODevice::Append : QIODevice::Truncate);
    auto opening = onWorker([file, mode] {
        const bool ok = file->open(mode);
        if (ok)
            file->setPermissions(ownerOnly);
        return ok;
    });
    const bool opened = co_await std::move(opening);
    if (!opened)
        throw FileAccessError("cannot open the file for writing");
    try {
        // The next chunk is asked for only after the last one is written, so the order holds and a
        // slow disk holds back the source. An absent chunk ends the content.
        for (;;) {
            auto reading = chunks();
            const std::optional<QByteArray> chunk = co_await std::move(reading);
            if (!chunk)
                break;
            const QByteArray bytes = *chunk;
            auto writing = onWorker([file, bytes] { writeAll(*file, bytes); });
            co_await std::move(writing);
            // Reports this chunk's size, not a running total: chunks of 4, 4 and 2 bytes give 4, 4
            // and 2.
            onChunk(chunk->size());
        }
    } catch (...) {
        // The bytes written so far stay on disk, where a later call with append can go on after
        // them.
        file->close();
        throw;
    }
    file->close();
}

QCoro::Task<QByteArray> IoFileGateway::readChunk(QString path, qint64 offset, qint64 length)
{
    auto reading = onWorker([path, offset, length] { return readPart(path, offset, length); });
    co_return co_await std::move(reading);
}

QCoro::Task<QString> IoFileGateway::sha256Of(QString path)
{
    auto hashing = onWorker([path] { return sha256OfFile(path); });
    co_return co_await std::move(hashing);
}

QCoro::Task<void> IoFileGateway::rename(QString from, QString to)
{
    requireInside(from);
    requireInside(to);
    // QFile::rename does not replace an existing target; a finished download does.
    if (QFileInfo::exists(to) && !QFile::remove(to))
        throw FileAccessError("cannot replace the file");
    if (!QFile::rename(from, to))
        throw FileAccessError("cannot rename the file");
    co_return;
}

QCoro::Task<void> IoFileGateway::remove(QString path)
{
    // A missing file is already removed, wherever its path points. exists() follows links and is
    // false for a dangling one, so links are asked about separately and get deleted too.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        co_return;
    requireInside(path);
    if (!QFile::remove(path))
        throw FileAccessError("cannot delete the file");
}

QCoro::Task<std::optional<QByteArray>> IoFileGateway::thumbnail(QString path, QString mime)
{
    if (!mime.startsWith(QStringLiteral("image/")))
        co_return std::nullopt;
    auto making = onWorker([path] { return imageThumbnail(path); });
    co_return co_await std::move(making);
}

const Provider<std::shared_ptr<FileGateway>> fileGatewayProvider([](Ref &ref) {
    // On a desktop picked files are copied, so the user's original stays in place; elsewhere they
    // are moved.
    const bool desktop = ref.watch(platformCapabilitiesProvider).isDesktop();
    return std::static_pointer_cast<FileGateway>(std::make_shared<IoFileGateway>(desktop));
});

} // namespace halvestra
