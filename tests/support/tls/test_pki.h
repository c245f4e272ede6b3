#pragma once

#include <QByteArray>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>

// Test certificates made once per test run with OpenSSL (EC P-256): two CAs, leaves for
// localhost and 127.0.0.1 under each, an expired leaf and a self-signed one. No key leaves the run.
struct TestIdentity
{
    QByteArray certificatePem;
    QByteArray keyPem;

    QSslCertificate certificate() const { return QSslCertificate(certificatePem, QSsl::Pem); }
    QSslKey key() const { return QSslKey(keyPem, QSsl::Ec, QSsl::Pem); }
    QString pem() const { return QString::fromLatin1(certificatePem); }
};

struct TestPki
{
    TestIdentity caA;
    TestIdentity caB;
    TestIdentity leafA;      // issued by caA for localhost and 127.0.0.1
    TestIdentity leafB;      // issued by caB for the same names
    TestIdentity expiredA;   // issued by caA, validity ended a day ago
    TestIdentity selfSigned; // a leaf for the same names that signs itself
    TestIdentity otherNameA; // issued by caA for elsewhere.test only

    static const TestPki &instance();
};
