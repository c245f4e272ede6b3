#pragma once

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QString>

namespace halvestra {

// The updater's build settings: this build's number, the download server that serves the
// feeds and packages, and the publisher's Ed25519 public key. No key is built in: without one
// every package is refused. Test builds also read a test origin, key, CA and build number from
// the environment, so the tests can serve signed packages from loopback.
struct UpdateSettings
{
    QString origin;                      // "https://host[:port]"
    QByteArray publicKey;                // raw 32 bytes, or empty
    QList<QSslCertificate> certificates; // trusted beside the system's
    qint64 build = 0;

    static UpdateSettings ofThisBuild();
};

} // namespace halvestra
