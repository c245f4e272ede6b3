/*
 * Makes signed update feeds for tests. A SigningKey signs a package and its manifest text inside
 * FeedItem::signedBy(), and appcastDocument() then writes the finished items as RSS with Sparkle
 * attributes. The document step signs and checks nothing, so a test can alter an item in between
 * and the feed will carry the mismatch.
 */
#include "support/update_feed/update_feed.h"

#include "updates/appcast.h"

#include <QCryptographicHash>

#include <openssl/evp.h>

#include <stdexcept>

using namespace halvestra;

SigningKey SigningKey::generate()
{
    EVP_PKEY *made = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    if (!made)
        throw std::runtime_error("no Ed25519 key");
    SigningKey key;
    // Copies of a SigningKey share this one key, and the last of them frees it through the
    // deleter.
    key.m_key.reset(made, &EVP_PKEY_free);
    return key;
}

QByteArray SigningKey::publicKey() const
{
    QByteArray raw(32, Qt::Uninitialized);
    size_t length = 32;
    EVP_PKEY_get_raw_public_key(m_key.get(), reinterpret_cast<unsigned char *>(raw.data()),
                                &length);
    return raw;
}

QByteArray SigningKey::sign(const QByteArray &message) const
{
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                    &EVP_MD_CTX_free);
    QByteArray signature(64, Qt::Uninitialized);
    size_t length = 64;
    // Ed25519 does its own hashing, so the digest argument must be null and the message has to be
    // passed in one call. The signature is 64 bytes long whatever the message size.
    if (EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, m_key.get()) != 1 ||
        EVP_DigestSign(context.get(), reinterpret_cast<unsigned char *>(signature.data()), &length,
                       reinterpret_cast<const unsigned char *>(message.constData()),
                       size_t(message.size())) != 1)
        throw std::runtime_error("cannot sign");
    return signature;
}

FeedItem FeedItem::signedBy(const SigningKey &key, const QString &platform, const QString &name,
                            qint64 build, const QString &version, const QByteArray &package)
{
    FeedItem item;
    item.build = build;
    item.version = version;
    item.package = package;
    // A "%1" in the name is filled with the version: "app-%1.bin" at version 2.0 gives
    // "2.0/app-2.0.bin".
    item.url = version + QLatin1Char('/') + name.arg(version);
    item.signature = key.sign(package);
    // This signature binds platform, build, version, package size and SHA-256 together. Changing
    // one of these fields on the item later leaves the signature made for the old values.
    item.manifestSignature =
        key.sign(manifestText(platform, build, version, package.size(),
                              QCryptographicHash::hash(package, QCryptographicHash::Sha256)));
    return item;
}

QByteArray appcastDocument(const QList<FeedItem> &items, const QString &feedUrl)
{
    QByteArray feed = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                      "<rss version=\"2.0\" xmlns:sparkle=\"" +
                      QByteArray(appcastNamespace) + "\" xmlns:hv=\"" +
                      QByteArray(halvestraUpdateNamespace) + "\">\n<channel>\n";
    for (const FeedItem &item : items) {
        // Only a negative length falls back to the package's size; an explicit 0 is written as 0.
        const qint64 length = item.length < 0 ? item.package.size() : item.length;
        feed += "<item>\n<sparkle:version>" + QByteArray::number(item.build) +
                "</sparkle:version>\n<sparkle:shortVersionString>" + item.version.toUtf8() +
                "</sparkle:shortVersionString>\n";
        if (!item.notes.isEmpty())
            feed += "<description><![CDATA[" + item.notes.toUtf8() + "]]></description>\n";
        // A relative address replaces the last path segment of the feed's address, while an
        // absolute one is kept as it is.
        const QUrl url = QUrl(feedUrl).resolved(QUrl(item.url));
        feed += "<enclosure url=\"" + url.toEncoded() + "\" length=\"" +
                QByteArray::number(length) + "\" sparkle:edSignature=\"" +
                item.signature.toBase64() + "\" hv:manifestSignature=\"" +
                item.manifestSignature.toBase64() +
                "\" type=\"application/octet-stream\"/>\n"
                "</item>\n";
    }
    return feed + "</channel>\n</rss>\n";
}
