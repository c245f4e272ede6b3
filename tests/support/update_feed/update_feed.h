#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <memory>

struct evp_pkey_st;

// An Ed25519 key pair made for one test.
class SigningKey
{
public:
    static SigningKey generate();
    QByteArray publicKey() const; // raw 32 bytes
    QString publicKeyBase64() const { return QString::fromLatin1(publicKey().toBase64()); }
    QByteArray sign(const QByteArray &message) const;

private:
    std::shared_ptr<evp_pkey_st> m_key;
};

// One item of a feed: a package's bytes and what the feed claims about them.
struct FeedItem
{
    qint64 build = 0;
    QString version;
    QByteArray package;
    QString url;          // absolute or relative to the feed
    QByteArray signature; // over the package
    QByteArray manifestSignature;
    qint64 length = -1; // -1: the package's own length
    QString notes;

    // A package signed for this platform, build and version, in "<v>/<name>" beside the feed.
    static FeedItem signedBy(const SigningKey &key, const QString &platform, const QString &name,
                             qint64 build, const QString &version, const QByteArray &package);
};

// The feed document with the items in order, their addresses resolved against the feed's.
QByteArray appcastDocument(const QList<FeedItem> &items, const QString &feedUrl);
