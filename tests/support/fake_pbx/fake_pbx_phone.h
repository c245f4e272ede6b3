#pragma once

#include "support/fake_pbx/fake_http_server.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonValue>
#include <QString>

#include <functional>
#include <optional>

class FakePbx;

// The PBX's telephony endpoints on a FakePbx: POST "/v1/mobile/phone-session" hands out a SIP
// account, POST "/v1/mobile/calls/merge" merges two calls. Both check the bearer token as every
// signed-in call does; a scripted answer replaces the normal one.
class FakePbxPhone
{
public:
    explicit FakePbxPhone(FakePbx &pbx);

    // The account each phone session hands out.
    QString url; // starts as the PBX's webRtcUrl
    QString addressOfRecord = QStringLiteral("101");
    QString username = QStringLiteral("101-device");
    QString password = QStringLiteral("sip-secret");
    qint64 expiresInSeconds = 1800;
    // The moment expiresAt counts from; tests on a manual clock hand theirs in.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
    QJsonValue iceServers = QJsonArray();
    // Replaces the account (an error status, a malformed body, or a mode such as close).
    std::optional<HttpResponse> sessionAnswer;
    int sessionsIssued = 0;

    // What a merge answers: the "adHocCode" member, or a scripted answer.
    QJsonValue mergeCode = QStringLiteral("123456");
    std::optional<HttpResponse> mergeAnswer;

    // The account answer as a phone session hands it out now (counted as issued); tests that
    // hold a request answer it with this.
    HttpResponse account();

private:
    HttpResponse phoneSession();
    HttpResponse merge();

    FakePbx &m_pbx;
};
