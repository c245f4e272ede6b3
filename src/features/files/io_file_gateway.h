#pragma once

#include "features/files/file_gateway.h"

namespace halvestra {

// The gateway over the local file system. Folders are made 0700 and files 0600, never with an
// executable bit. Writes, renames and deletions happen only inside its two folders (a path
// elsewhere fails as FileAccessError), whatever a stored path says. Copies, reads, writes,
// hashing and thumbnails run on a worker; no state is touched there.
class IoFileGateway : public FileGateway
{
public:
    // With copyOnAdopt a picked file is copied; without it, moved (copied when moving fails).
    explicit IoFileGateway(bool copyOnAdopt);

    bool copiesOnAdopt() const { return m_copyOnAdopt; }

    QCoro::Task<QString> adopt(PickedFile file) override;
    QCoro::Task<QString> downloadTarget(QString nodeId, qint64 version, QString name) override;
    QCoro::Task<qint64> lengthOf(QString path) override;
    // No opener of a phone's kind on this system: false.
    QCoro::Task<bool> open(QString path, QString mime) override;
    QCoro::Task<void> wipe() override;
    QCoro::Task<void> write(QString path, ByteChunks chunks, bool append,
                            std::function<void(qint64)> onChunk) override;
    QCoro::Task<QByteArray> readChunk(QString path, qint64 offset, qint64 length) override;
    QCoro::Task<QString> sha256Of(QString path) override;
    QCoro::Task<void> rename(QString from, QString to) override;
    QCoro::Task<void> remove(QString path) override;
    QCoro::Task<std::optional<QByteArray>> thumbnail(QString path, QString mime) override;

private:
    bool m_copyOnAdopt;
};

} // namespace halvestra
