/*
 * Answers the directory, client book, presence and outbound calling routes of the fake PBX from
 * public members that a test fills in. The constructor registers the handlers, and each reads its
 * members when a request comes in, so a change made between two requests shows in the next answer.
 * A fault set for a route wins over its normal answer and stays until the test resets it. The
 * static builders only return wire objects; the test puts them into the arrays itself.
 */
#include "support/fake_pbx/fake_pbx_directory.h"

FakePbxDirectory::FakePbxDirectory(FakePbx &pbx)
    : m_pbx(pbx)
{
    // The normal answer comes as a callable, so it is built only when no fault is set. Handlers
    // capture this helper by copy because it is a local of the constructor and they run long after
    // it returns.
    const auto faultOr = [](const std::optional<HttpResponse> &fault, auto answer) {
        return fault ? *fault : answer();
    };
    FakeHttpServer &server = pbx.server();
    server.route("GET", "/api/v1/mobile/team", pbx.signedIn([this, faultOr](const HttpRequest &) {
        return faultOr(teamFault, [this] { return HttpResponse::json(team); });
    }));
    server.route("GET", "/api/v1/mobile/contacts",
                 pbx.signedIn([this, faultOr](const HttpRequest &) {
                     return faultOr(contactsFault, [this] { return HttpResponse::json(contacts); });
                 }));
    server.route(
        "GET", "/api/v1/mobile/presence", pbx.signedIn([this, faultOr](const HttpRequest &request) {
            return faultOr(presenceFault, [this, &request] {
                // The tag to compare with is presenceEtag if set, else the quoted version. A test
                // that changes colleagues must also change whichever of the two is in force, or a
                // client that sends the old tag gets 304 and misses the change.
                const QByteArray current = presenceEtag.value_or(quotedVersion());
                if (request.header("if-none-match") == current) {
                    HttpResponse unchanged;
                    unchanged.status = 304;
                    return presenceEtag ? unchanged.withHeader("ETag", *presenceEtag) : unchanged;
                }
                HttpResponse answer =
                    HttpResponse::json(QJsonObject{{QStringLiteral("version"), presenceVersion},
                                                   {QStringLiteral("colleagues"), colleagues}});
                return presenceEtag ? answer.withHeader("ETag", *presenceEtag) : answer;
            });
        }));
    server.route("GET", "/api/v1/mobile/outbound-calling",
                 pbx.signedIn([this, faultOr](const HttpRequest &) {
                     return faultOr(outboundFault, [this] {
                         return HttpResponse::json(
                             QJsonObject{{QStringLiteral("available"), outboundAvailable}});
                     });
                 }));
    server.route(
        "POST", "/api/v1/mobile/outbound-calling/dial",
        pbx.signedIn([this, faultOr](const HttpRequest &request) {
            return faultOr(dialFault, [this, &request] {
                const QString destination =
                    request.json().toObject().value(QStringLiteral("destination")).toString();
                // A scripted answer replaces the default whole. Without one, destination "100"
                // gives the dial string "9100".
                if (dialAnswers.contains(destination))
                    return HttpResponse::json(dialAnswers.value(destination));
                return HttpResponse::json(QJsonObject{
                    {QStringLiteral("outcome"), QStringLiteral("pbx")},
                    {QStringLiteral("dialString"), QString(QStringLiteral("9") + destination)}});
            });
        }));
}

QByteArray FakePbxDirectory::quotedVersion() const
{
    // The quotes are part of the tag: version 7 becomes a three-byte value, as If-None-Match
    // carries it.
    return '"' + presenceVersion.toUtf8() + '"';
}

QJsonObject FakePbxDirectory::member(const QString &subscriberId, const QString &name,
                                     const QString &number, const QString &presence, bool self)
{
    return QJsonObject{{QStringLiteral("subscriberId"), subscriberId},
                       {QStringLiteral("displayName"), name},
                       {QStringLiteral("primaryNumber"), number},
                       {QStringLiteral("presence"), presence},
                       {QStringLiteral("self"), self}};
}

QJsonObject FakePbxDirectory::client(const QString &id, const QString &name, const QString &number,
                                     const std::optional<QString> &organization)
{
    QJsonObject object{{QStringLiteral("id"), id},
                       {QStringLiteral("displayName"), name},
                       {QStringLiteral("phoneNumber"), number}};
    // Without an organization the key is left out, not sent as null.
    if (organization)
        object.insert(QStringLiteral("organization"), *organization);
    return object;
}

QJsonObject FakePbxDirectory::colleague(const QString &subscriberId, const QString &number,
                                        const QString &presence)
{
    return QJsonObject{{QStringLiteral("subscriberId"), subscriberId},
                       {QStringLiteral("number"), number},
                       {QStringLiteral("presence"), presence}};
}
