/*
 * Checks a downloaded file against its claim in two linked steps. The package signature is
 * verified over the mapped bytes, then their SHA-256 goes into the manifest text, whose own
 * signature ties those bytes to platform, build, version and size. A failure at any step gives
 * false, without saying which one.
 */
#include "updates/package_check.h"

#include "updates/appcast.h"

#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

#include <openssl/evp.h>

#include <memory>

namespace halvestra {

namespace {

QByteArray sha256Of(const uchar *data, qsizetype size)
{
    QByteArray digest(32, Qt::Uninitialized);
    unsigned int length = 0;
    // An empty result stands for failure; verifyPackageNow() tests for it before building a
    // manifest.
    if (EVP_Digest(data, size_t(size), reinterpret_cast<unsigned char *>(digest.data()), &length,
                   EVP_sha256(), nullptr) != 1 ||
        length != 32)
        return {};
    return digest;
}

} // namespace

bool verifyEd25519(const QByteArray &publicKey, const QByteArray &signature, const char *data,
                   qsizetype size)
{
    if (publicKey.size() != 32 || signature.size() != 64)
        return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char *>(publicKey.constData()),
                                    size_t(publicKey.size())),
        &EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                    &EVP_MD_CTX_free);
    // The digest argument stays null because Ed25519 does its own hashing; OpenSSL refuses a
    // separate digest for it.
    if (!key || !context ||
        EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // Compared with 1 because errors can be negative, which would convert to true.
    return EVP_DigestVerify(context.get(),
                            reinterpret_cast<const unsigned char *>(signature.constData()),
                            size_t(signature.size()), reinterpret_cast<const unsigned char *>(data),
                            size_t(size)) == 1;
}

bool verifyPackageNow(const QString &path, const PackageClaim &claim, const QByteArray &publicKey)
{
    // Accepts 1 to 268,435,456 bytes. This bounds the mapping below, and an empty file could not
    // be mapped anyway.
    if (claim.sizeBytes < 1 || claim.sizeBytes > maxPackageBytes)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() != claim.sizeBytes)
        return false;
    // Mapped, not read: the verifier reads the pages once and nothing is copied.
    const uchar *bytes = file.map(0, claim.sizeBytes);
    if (!bytes)
        return false;
    const bool packageSigned = verifyEd25519(
        publicKey, claim.signature, reinterpret_cast<const char *>(bytes), claim.sizeBytes);
    // Hashed only once the signature holds, and before unmap(), after which bytes must not be
    // touched.
    const QByteArray digest = packageSigned ? sha256Of(bytes, claim.sizeBytes) : QByteArray();
    file.unmap(const_cast<uchar *>(bytes));
    if (!packageSigned || digest.isEmpty())
        return false;
    const QByteArray manifest =
        manifestText(claim.platform, claim.build, claim.version, claim.sizeBytes, digest);
    return verifyEd25519(publicKey, claim.manifestSignature, manifest.constData(), manifest.size());
}

QFuture<bool> verifyPackage(const QString &path, const PackageClaim &claim,
                            const QByteArray &publicKey)
{
    // Captured by value: the caller's arguments may be gone when the worker runs, as
    // downloadDone() passes a temporary path and a local claim.
    return QtConcurrent::run(
        [path, claim, publicKey] { return verifyPackageNow(path, claim, publicKey); });
}

} // namespace halvestra
