#pragma once

#include <QByteArray>
#include <QFuture>
#include <QString>

namespace halvestra {

// What a downloaded package must prove before anything may run it.
struct PackageClaim
{
    QString platform;
    qint64 build = 0;
    QString version;
    qint64 sizeBytes = 0;
    QByteArray signature;
    QByteArray manifestSignature;
};

// True only when the file has exactly the announced size (within the package limit), its bytes
// carry the publisher's Ed25519 signature, and the manifest signature binds them to the claimed
// build and version. An empty or malformed key refuses everything. Runs on a worker thread.
QFuture<bool> verifyPackage(const QString &path, const PackageClaim &claim,
                            const QByteArray &publicKey);

// The same check, on the calling thread.
bool verifyPackageNow(const QString &path, const PackageClaim &claim, const QByteArray &publicKey);

// One-shot Ed25519 verification of a message with a raw 32-byte public key.
bool verifyEd25519(const QByteArray &publicKey, const QByteArray &signature, const char *data,
                   qsizetype size);

} // namespace halvestra
