#pragma once

#include "features/files/transfer.h"
#include "runtime/providers/provider_container.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace halvestra {

// A file-system operation of the gateway that failed; the transfer engine turns it into a
// missing or unwritable local file.
class FileAccessError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The next chunk of a byte stream, none at its end; a failure of the stream throws.
using ByteChunks = std::function<QCoro::Task<std::optional<QByteArray>>()>;

// The only place the shared files touch the local disk: the app's copies of files being
// uploaded, the downloaded files with their partial downloads, checksums, upload thumbnails and
// opening a file with the system's default application. File-system errors pass on as
// FileAccessError.
class FileGateway
{
public:
    virtual ~FileGateway();

    // The picked file's new path among the uploads.
    virtual QCoro::Task<QString> adopt(PickedFile file) = 0;
    // Where a node version is downloaded to; its folder exists afterwards.
    virtual QCoro::Task<QString> downloadTarget(QString nodeId, qint64 version, QString name) = 0;
    // -1 when no file is there.
    virtual QCoro::Task<qint64> lengthOf(QString path) = 0;
    // True when the system reports the file opened.
    virtual QCoro::Task<bool> open(QString path, QString mime) = 0;
    // Deletes the uploads and the downloads with everything in them.
    virtual QCoro::Task<void> wipe() = 0;
    // Writes each chunk as it arrives and then reports its length; on an error of the stream or
    // the file it stops reading, closes the file and passes the error on.
    virtual QCoro::Task<void> write(QString path, ByteChunks chunks, bool append,
                                    std::function<void(qint64)> onChunk) = 0;
    // At most length bytes from the offset; fewer at the end of the file.
    virtual QCoro::Task<QByteArray> readChunk(QString path, qint64 offset, qint64 length) = 0;
    // The whole content's SHA-256 in lower-case hexadecimal.
    virtual QCoro::Task<QString> sha256Of(QString path) = 0;
    virtual QCoro::Task<void> rename(QString from, QString to) = 0;
    // Nothing when no file is there.
    virtual QCoro::Task<void> remove(QString path) = 0;
    // A JPEG of at most 64 KiB for an image upload; none for anything else or what cannot be
    // decoded safely.
    virtual QCoro::Task<std::optional<QByteArray>> thumbnail(QString path, QString mime) = 0;
};

// The computer's gateway copies picked files (the user's file stays); a phone's moves them.
extern const Provider<std::shared_ptr<FileGateway>> fileGatewayProvider;

} // namespace halvestra
