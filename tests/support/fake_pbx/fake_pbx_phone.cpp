/*
 * Answers the two telephony routes from members that are read on each request, so a test can
 * change the account or script an answer between calls. A session request takes sessionAnswer if
 * set and otherwise falls through to account(), which also counts it.
 */
#include "support/fake_pbx/fake_pbx_phone.h"

#include "support/fake_pbx/fake_pbx.h"

#include <QDateTime>
#include <QJsonObject>

FakePbxPhone::FakePbxPhone(FakePbx &pbx)
    : url(pbx.webRtcUrl)
    , m_pbx(pbx)
{
    pbx.server().route("POST", QStringLiteral("/api/v1/mobile/phone-session"),
                       pbx.signedIn([this](const HttpRequest &) { return phoneSession(); }));
    pbx.server().route("POST", QStringLiteral("/api/v1/mobile/calls/merge"),
                       pbx.signedIn([this](const HttpRequest &) { return merge(); }));
}

HttpResponse FakePbxPhone::phoneSession()
{
    // A scripted answer returns before account() runs, so sessionsIssued does not grow for it.
    if (sessionAnswer)
        return *sessionAnswer;
    return account();
}

HttpResponse FakePbxPhone::account()
{
    ++sessionsIssued;
    // Expiry is worked out anew per answer: 1800 seconds from a now() of 12:00:00 gives 12:30:00.
    const QDateTime expiresAt = now().addSecs(expiresInSeconds);
    return HttpResponse::json(QJsonObject{
        {QStringLiteral("url"), url},
        {QStringLiteral("addressOfRecord"), addressOfRecord},
        {QStringLiteral("username"), username},
        {QStringLiteral("password"), password},
        {QStringLiteral("expiresAt"), expiresAt.toString(Qt::ISODateWithMs)},
        {QStringLiteral("iceServers"), iceServers},
    });
}

HttpResponse FakePbxPhone::merge()
{
    if (mergeAnswer)
        return *mergeAnswer;
    return HttpResponse::json(QJsonObject{{QStringLiteral("adHocCode"), mergeCode}});
}
