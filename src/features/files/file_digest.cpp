/*
 * Hashes a file through OpenSSL's EVP interface in one blocking loop, holding a single block in
 * memory whatever the file's size. Failures to open, to read or to set up the digest leave as
 * FileAccessError.
 */
#include "features/files/file_digest.h"

#include "features/files/file_gateway.h"

#include <QFile>

#include <openssl/evp.h>

#include <memory>

namespace halvestra {

namespace {

// Lets unique_ptr free the context on every way out, the throws of the read loop included.
struct DigestContextFree
{
    void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
};

} // namespace

QString sha256OfFile(const QString &path)
{
    // OpenSSL's digest rather than QCryptographicHash: several times faster on large uploads.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileAccessError("cannot read the file to hash");
    const std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        throw FileAccessError("no SHA-256 digest");
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 read = file.read(block.data(), block.size());
        // Below zero is a read error, zero the end; an empty file ends on the first pass and gives
        // the digest of no bytes.
        if (read < 0)
            throw FileAccessError("cannot read the file to hash");
        if (read == 0)
            break;
        EVP_DigestUpdate(context.get(), block.constData(), std::size_t(read));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1)
        throw FileAccessError("no SHA-256 digest");
    // SHA-256 fills 32 bytes of the larger buffer, so the text has 64 digits.
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex());
}

} // namespace halvestra
