/*
 * Makes sure a ring sound exists on disk as a regular file of this user and returns its path. A
 * suitable file is reused without comparing its contents; anything else under the name is removed
 * and a new file is written. Each failure on the way is thrown as an error.
 */
#include "platform/audio/ring_file.h"

#include "platform/private_folder/private_folder.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace halvestra {

namespace {

// True when the path names a regular file of ours; a link is not opened (O_NOFOLLOW).
bool isOwnRegularFile(const QByteArray &path)
{
    // O_NONBLOCK keeps the open from hanging when the name belongs to a FIFO.
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info
    {};
    // The check uses the open descriptor, so it describes the very file that was opened.
    const bool own = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::getuid();
    ::close(fd);
    return own;
}

void writeExclusively(const QByteArray &path, const QByteArray &bytes)
{
    const int fd =
        ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        throw RingFileError("the ring file could not be created");
    qsizetype written = 0;
    // A write may take only part: of 1000 bytes, 600 may go first and 400 next.
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, bytes.size() - written);
        if (n <= 0)
            break;
        written += n;
    }
    ::close(fd);
    // A truncated file must not stay, since the next call would accept it as a finished one.
    if (written != bytes.size()) {
        ::unlink(path.constData());
        throw RingFileError("the ring file could not be written");
    }
}

} // namespace

QString ensureRingFile(const QString &folder, const std::function<QByteArray()> &bytes)
{
    if (!ensurePrivateFolder(folder))
        throw RingFileError("the folder of the ring file is not private");
    const QString path = folder + u'/' + QString::fromLatin1(ringFileName);
    const QByteArray native = QFile::encodeName(path);
    if (isOwnRegularFile(native))
        return path;
    // Whatever else has the name (a link, a folder entry of another owner) goes first.
    struct stat info
    {};
    // lstat looks at a link itself, and unlink removes the link, not its target. A directory
    // cannot be unlinked this way and ends in the error.
    if (::lstat(native.constData(), &info) == 0 && ::unlink(native.constData()) != 0)
        throw RingFileError("a foreign ring file could not be removed");
    // bytes() is called only when a file has to be written.
    writeExclusively(native, bytes());
    return path;
}

} // namespace halvestra
