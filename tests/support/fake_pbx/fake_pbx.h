#pragma once

#include "support/fake_pbx/fake_http_server.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QString>

// The PBX's REST API from in-memory state, over a FakeHttpServer (TLS with CA A's leaf by
// default). Tests change the state directly; later features add their endpoints with
// `server().route(...)` or by extending `installRoutes()`.
class FakePbx
{
public:
    struct Subscriber
    {
        QString id = QStringLiteral("101");
        QString label = QStringLiteral("Anna Nowak");
        QString primaryNumber = QStringLiteral("+48 22 100 10 01");
        QString password = QStringLiteral("app-password");
        QString personId = QStringLiteral("p-1");
        QString displayName = QStringLiteral("Anna Nowak");
        QString availability = QStringLiteral("available");
    };

    enum class PairingCode { valid, expired, used };

    // identity: the TLS identity to serve with; none serves plain HTTP.
    explicit FakePbx(std::optional<TestIdentity> identity = TestPki::instance().leafA);

    FakeHttpServer &server() { return m_server; }
    // "https://127.0.0.1:port/api" (or "http://...").
    QString apiUrl(const QString &host = QStringLiteral("127.0.0.1")) const;

    // State.
    Subscriber subscriber;
    QString webRtcUrl = QStringLiteral("wss://127.0.0.1:8089/ws");
    QByteArray authorityPem = TestPki::instance().caA.certificatePem;
    QMap<QString, PairingCode> pairingCodes;
    QMap<QString, QString> sessions; // access token -> device id
    QJsonArray devices;              // PairedDevice objects as the PBX sends them
    bool rejectSessions = false;     // every signed-in call answers 401
    bool down = false;               // every call is cut without an answer
    int issued = 0;

    // The device object the PBX sends for a newly paired device.
    QJsonObject deviceFor(const QString &id, const HttpRequest &request) const;
    QJsonObject identityJson(const QJsonValue &device) const;
    // The requests that carried this bearer token.
    QString tokenOf(const HttpRequest &request) const;
    // A feature's route as the PBX guards it: every answer passes the "down" switch and the
    // session check (401 "MOBILE_SESSION_INVALID") before the handler answers.
    HttpHandler signedIn(HttpHandler handler) const;

private:
    void installRoutes();
    // The session of the request, or none when the token is unknown (the handler answers 401).
    std::optional<QString> deviceOf(const HttpRequest &request) const;

    FakeHttpServer m_server;
};
