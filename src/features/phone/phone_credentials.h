#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

class QJsonValue;

namespace halvestra {

// A short-lived SIP account handed out by the PBX. The password lives only in memory (here and
// in the SIP stack's configuration): nothing writes, logs or shows it.
struct PhoneCredentials
{
    QString url;             // the secure-WebSocket address of the PBX's SIP service
    QString addressOfRecord; // the user part of the registered SIP address
    QString username;        // the digest user name
    QString password;
    QDateTime expiresAt;
    // One map {"urls", "username", "credential"} per ICE server URL; empty inside the company
    // network, where the PBX gives none.
    QList<QMap<QString, QString>> iceServers;

    // Reads the phone-session reply; throws FormatException when it has the wrong form.
    static PhoneCredentials fromJson(const QJsonValue &json);

    bool operator==(const PhoneCredentials &) const = default;
};

} // namespace halvestra
