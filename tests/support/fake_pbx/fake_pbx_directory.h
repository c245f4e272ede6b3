#pragma once

#include "support/fake_pbx/fake_pbx.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QString>

#include <optional>

// The team directory, the client book, colleague presence and outbound calling of a FakePbx,
// served from the state below to signed-in requests.
class FakePbxDirectory
{
public:
    explicit FakePbxDirectory(FakePbx &pbx);

    // "/v1/mobile/team" and "/v1/mobile/contacts": bare arrays as the PBX sends them.
    QJsonArray team;
    QJsonArray contacts;

    // "/v1/mobile/presence": the snapshot {version, colleagues}. With presenceEtag the answer
    // carries that ETag; without it none, and the client then sends the quoted version back.
    QString presenceVersion = QStringLiteral("1");
    QJsonArray colleagues;
    std::optional<QByteArray> presenceEtag;

    // "/v1/mobile/outbound-calling" and its "/dial": the answer per destination; a destination
    // without one gets {"outcome": "pbx", "dialString": "9" + destination}.
    bool outboundAvailable = true;
    QMap<QString, QJsonObject> dialAnswers;

    // Set to answer a route with something else (an error, silence, a held or malformed answer).
    std::optional<HttpResponse> teamFault;
    std::optional<HttpResponse> contactsFault;
    std::optional<HttpResponse> presenceFault;
    std::optional<HttpResponse> outboundFault;
    std::optional<HttpResponse> dialFault;

    // Builders of the wire objects.
    static QJsonObject member(const QString &subscriberId, const QString &name,
                              const QString &number, const QString &presence, bool self = false);
    static QJsonObject client(const QString &id, const QString &name, const QString &number,
                              const std::optional<QString> &organization = std::nullopt);
    static QJsonObject colleague(const QString &subscriberId, const QString &number,
                                 const QString &presence);

    // The quoted version the PBX uses as its ETag when it sends none.
    QByteArray quotedVersion() const;

private:
    FakePbx &m_pbx;
};
