#include "support/fake_pbx/fake_pbx_phone.h"

#include "support/fake_pbx/fake_pbx.h"

#include <QDateTime>
#include <QJsonObject>

FakePbxPhone::FakePbxPhone(FakePbx &pbx)
    : url(pbx.webRtcUrl)
    , m_pbx(pbx)
{
    const auto signedIn = [this](HttpResponse (FakePbxPhone::*answer)()) {
        return [this, answer](const HttpRequest &request) {
            if (m_pbx.down)
                return HttpResponse::ofMode(HttpResponse::Mode::close);
            if (m_pbx.rejectSessions || !m_pbx.sessions.contains(m_pbx.tokenOf(request)))
                return HttpResponse::error(401, QStringLiteral("MOBILE_SESSION_INVALID"),
                                           QStringLiteral("The session is not valid."));
            return (this->*answer)();
        };
    };
    pbx.server().route("POST", QStringLiteral("/api/v1/mobile/phone-session"),
                       signedIn(&FakePbxPhone::phoneSession));
    pbx.server().route("POST", QStringLiteral("/api/v1/mobile/calls/merge"),
                       signedIn(&FakePbxPhone::merge));
}

HttpResponse FakePbxPhone::phoneSession()
{
    if (sessionAnswer)
        return *sessionAnswer;
    return account();
}

HttpResponse FakePbxPhone::account()
{
    ++sessionsIssued;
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
