/*
 * Plays the PBX's mobile API from memory: login and pairing hand out tokens, and the other mobile
 * routes accept a request only if its bearer token is known. `sessions` maps a token to a device
 * id and `devices` holds the device objects as clients see them; the two are linked by that id
 * alone. Handlers read the shared state when a request arrives, so a change made between requests
 * shows in the next answer. Guards wrap the handlers: the `down` switch comes first, then the
 * session check, then the route's own work.
 */
#include "support/fake_pbx/fake_pbx.h"

#include <QJsonDocument>
#include <QUrl>

namespace {

// A missing, unknown or rejected token all get this same answer, so a client cannot tell them
// apart.
HttpResponse unauthorized()
{
    return HttpResponse::error(401, QStringLiteral("MOBILE_SESSION_INVALID"),
                               QStringLiteral("The session is not valid."));
}

} // namespace

// Routes may follow listen(), because connections are handled only once the event loop runs.
FakePbx::FakePbx(std::optional<TestIdentity> identity)
{
    m_server.listen(std::move(identity));
    installRoutes();
}

QString FakePbx::apiUrl(const QString &host) const
{
    return m_server.origin(host) + QStringLiteral("/api");
}

// The scheme must be written exactly "Bearer " with its space, which are the 7 characters skipped.
// Anything else gives an empty token.
QString FakePbx::tokenOf(const HttpRequest &request) const
{
    const QByteArray header = request.header("authorization");
    return header.startsWith("Bearer ") ? QString::fromUtf8(header.mid(7)) : QString();
}

// Wraps a handler that needs a valid session but not the device id. The result keeps `this`, so it
// must not be called after this object is gone.
HttpHandler FakePbx::signedIn(HttpHandler handler) const
{
    return [this, handler = std::move(handler)](const HttpRequest &request) {
        if (down)
            return HttpResponse::ofMode(HttpResponse::Mode::close);
        if (!deviceOf(request))
            return unauthorized();
        return handler(request);
    };
}

// rejectSessions refuses everyone without removing a session, so the same tokens work again once
// it is off.
std::optional<QString> FakePbx::deviceOf(const HttpRequest &request) const
{
    const QString token = tokenOf(request);
    if (rejectSessions || !sessions.contains(token))
        return std::nullopt;
    return sessions.value(token);
}

// Builds the device from the login or pairing request. A field the request leaves out is
// Undefined, and QJsonObject then omits the member. Only a pairing request is expected to have
// "token", so its presence decides between "employee" and "password".
QJsonObject FakePbx::deviceFor(const QString &id, const HttpRequest &request) const
{
    const QJsonObject body = request.json().toObject();
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("name"), body.value(QStringLiteral("deviceName"))},
                       {QStringLiteral("platform"), body.value(QStringLiteral("platform"))},
                       {QStringLiteral("appVersion"), body.value(QStringLiteral("appVersion"))},
                       {QStringLiteral("lastSeenAt"), QStringLiteral("2026-12-16T05:00:00.000Z")},
                       {QStringLiteral("current"), true},
                       {QStringLiteral("contentAccess"), QStringLiteral("full")},
                       {QStringLiteral("pairedBy"), body.contains(QStringLiteral("token"))
                                                        ? QStringLiteral("employee")
                                                        : QStringLiteral("password")}};
}

QJsonObject FakePbx::identityJson(const QJsonValue &device) const
{
    QJsonObject object{{QStringLiteral("subscriber"),
                        QJsonObject{{QStringLiteral("id"), subscriber.id},
                                    {QStringLiteral("label"), subscriber.label},
                                    {QStringLiteral("primaryNumber"), subscriber.primaryNumber}}},
                       {QStringLiteral("person"),
                        QJsonObject{{QStringLiteral("id"), subscriber.personId},
                                    {QStringLiteral("displayName"), subscriber.displayName},
                                    {QStringLiteral("availability"), subscriber.availability}}}};
    // Without a device the member is left out altogether, not sent as null.
    if (!device.isNull() && !device.isUndefined())
        object.insert(QStringLiteral("device"), device);
    return object;
}

void FakePbx::installRoutes()
{
    // Every answer first passes the "down" switch.
    const auto guarded = [this](HttpHandler handler) {
        // `down` is read on each request, not when the route is installed, so it can be switched
        // while the server runs.
        return [this, handler](const HttpRequest &request) {
            return down ? HttpResponse::ofMode(HttpResponse::Mode::close) : handler(request);
        };
    };
    // The session check sits inside guarded(), so a server that is down closes the connection even
    // for a bad token. The handler receives the id of the calling device.
    const auto withDevice =
        [this, guarded](std::function<HttpResponse(const HttpRequest &, const QString &)> handler) {
            return guarded([this, handler](const HttpRequest &request) {
                const auto device = deviceOf(request);
                return device ? handler(request, *device) : unauthorized();
            });
        };
    // Opens a session for a caller whose credentials have already been checked. Device and token
    // share one number: with `issued` at 4, the next are dev-5 and token-5. The token is added
    // only to the answer, so the stored device never contains it.
    const auto accept = [this](const HttpRequest &request) {
        const QString deviceId = QStringLiteral("dev-%1").arg(++issued);
        const QString token = QStringLiteral("token-%1").arg(issued);
        sessions.insert(token, deviceId);
        const QJsonObject device = deviceFor(deviceId, request);
        devices.append(device);
        QJsonObject answer = identityJson(device);
        answer.insert(QStringLiteral("accessToken"), token);
        return HttpResponse::json(answer);
    };

    m_server.setFallback(guarded([](const HttpRequest &) { return HttpResponse::notFound(); }));
    m_server.route("GET", "/halvestra-ca.crt", guarded([this](const HttpRequest &) {
                       return HttpResponse::bytes(authorityPem, "application/x-pem-file");
                   }));
    m_server.route(
        "GET", "/api/v1/runtime", guarded([this](const HttpRequest &) {
            return HttpResponse::json(QJsonObject{{QStringLiteral("webRtcUrl"), webRtcUrl}});
        }));
    // A wrong number and a wrong password give the same error.
    m_server.route(
        "POST", "/api/v1/mobile/login", guarded([this, accept](const HttpRequest &request) {
            const QJsonObject body = request.json().toObject();
            if (body.value(QStringLiteral("number")).toString() != subscriber.id ||
                body.value(QStringLiteral("password")).toString() != subscriber.password)
                return HttpResponse::error(401, QStringLiteral("MOBILE_INVALID_CREDENTIALS"),
                                           QStringLiteral("Invalid credentials."));
            return accept(request);
        }));
    m_server.route(
        "POST", "/api/v1/mobile/pair", guarded([this, accept](const HttpRequest &request) {
            const QString token =
                request.json().toObject().value(QStringLiteral("token")).toString();
            // This must come first: value() on a code that is not there would return a default
            // state and be taken for a real one.
            if (!pairingCodes.contains(token))
                return HttpResponse::error(400, QStringLiteral("MOBILE_PAIRING_CODE_INVALID"),
                                           QStringLiteral("Invalid."));
            if (pairingCodes.value(token) == PairingCode::expired)
                return HttpResponse::error(410, QStringLiteral("MOBILE_PAIRING_CODE_EXPIRED"),
                                           QStringLiteral("Expired."));
            if (pairingCodes.value(token) == PairingCode::used)
                return HttpResponse::error(409, QStringLiteral("MOBILE_PAIRING_CODE_USED"),
                                           QStringLiteral("Used."));
            // Marked as used before the session opens, so a second attempt with the same code gets
            // the 409 above.
            pairingCodes.insert(token, PairingCode::used);
            return accept(request);
        }));
    m_server.route("GET", "/api/v1/mobile/session",
                   withDevice([this](const HttpRequest &, const QString &device) {
                       // The stored entry is looked up again, so a change made by "confirm" shows
                       // here. A session whose device is not in the list still gets an answer,
                       // without the device member.
                       for (const QJsonValue &entry : devices) {
                           if (entry.toObject().value(QStringLiteral("id")).toString() == device)
                               return HttpResponse::json(identityJson(entry));
                       }
                       return HttpResponse::json(identityJson(QJsonValue::Null));
                   }));
    m_server.route("POST", "/api/v1/mobile/logout",
                   withDevice([this](const HttpRequest &request, const QString &) {
                       // Only this token goes; the device stays in the list.
                       sessions.remove(tokenOf(request));
                       return HttpResponse::json(200, "{}");
                   }));
    m_server.route("GET", "/api/v1/mobile/devices",
                   withDevice([this](const HttpRequest &, const QString &) {
                       return HttpResponse::json(devices);
                   }));
    // Both actions find their device in the same way, so they share one handler and differ in a
    // flag that is fixed when the route is added.
    for (const char *action : {"revoke", "confirm"}) {
        const QString pattern =
            QStringLiteral("/api/v1/mobile/devices/*/") + QString::fromLatin1(action);
        const bool revoke = QByteArray(action) == "revoke";
        m_server.route(
            "POST", pattern,
            withDevice([this, revoke](const HttpRequest &request, const QString &) {
                // "/api/v1/mobile/devices/dev-3/revoke" splits into "", "api", "v1", "mobile",
                // "devices", "dev-3" and "revoke", so the id is at 5. The route pattern guarantees
                // that many segments.
                const QString id =
                    QUrl::fromPercentEncoding(request.path.split(u'/').at(5).toLatin1());
                for (qsizetype i = 0; i < devices.size(); ++i) {
                    QJsonObject device = devices.at(i).toObject();
                    if (device.value(QStringLiteral("id")).toString() != id)
                        continue;
                    if (revoke) {
                        devices.removeAt(i);
                        // Every session of the device ends, including the caller's own if it
                        // revokes itself; its next request then gets a 401. erase() returns the
                        // following entry, so the walk can go on.
                        for (auto it = sessions.begin(); it != sessions.end();)
                            it = it.value() == id ? sessions.erase(it) : std::next(it);
                    } else {
                        device.insert(QStringLiteral("contentAccess"), QStringLiteral("full"));
                        // `device` is a copy, so the change counts only once it is put back.
                        devices.replace(i, device);
                    }
                    return HttpResponse::json(200, "{}");
                }
                return HttpResponse::error(404, QStringLiteral("MOBILE_DEVICE_NOT_FOUND"),
                                           QStringLiteral("No such device."));
            }));
    }
    m_server.route(
        "PATCH", "/api/v1/mobile/availability",
        withDevice([this](const HttpRequest &request, const QString &device) {
            // Stored with the subscriber, so all devices see it. The value is taken as sent, and
            // one that is missing or not a string becomes empty. The answer is built afterwards
            // and carries the new value.
            subscriber.availability =
                request.json().toObject().value(QStringLiteral("availability")).toString();
            for (const QJsonValue &entry : devices) {
                if (entry.toObject().value(QStringLiteral("id")).toString() == device)
                    return HttpResponse::json(identityJson(entry));
            }
            return HttpResponse::json(identityJson(QJsonValue::Null));
        }));
}
