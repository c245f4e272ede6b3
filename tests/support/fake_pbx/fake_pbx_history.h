#pragma once

#include "support/fake_pbx/fake_pbx.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// The call history and the conference rooms of a FakePbx, served from the state below to
// signed-in requests.
class FakePbxHistory
{
public:
    explicit FakePbxHistory(FakePbx &pbx);

    // "/v1/mobile/calls": pages ("page" from 1, "pageSize", 25 when absent) of the stored
    // records, in their order, narrowed by repeated "counterpart" (a record's counterparty,
    // source or destination) and by "from" (started at or after it). The answer carries the
    // "total" of the narrowed list; "sourceAvailable" only when set, "items" null when asked.
    QJsonArray calls;
    std::optional<bool> sourceAvailable;
    bool itemsNull = false;
    std::optional<HttpResponse> callsFault;

    // "/v1/mobile/conference-rooms": the answer as it stands (an array, or anything else).
    QJsonValue rooms = QJsonArray{};
    std::optional<HttpResponse> roomsFault;

    // A record as the PBX sends it; the counterparty goes into "counterparty" when given,
    // destinationName only when not empty.
    static QJsonObject call(const QString &id, const QString &direction,
                            const QString &counterparty, const QDateTime &startedAt,
                            const QString &disposition = QStringLiteral("answered"),
                            qint64 billableSeconds = 30, const QString &destinationName = {});
    static QJsonObject room(const QString &id, const QString &name, const QString &number,
                            bool pinRequired, double maxParticipants);

private:
    HttpResponse callsAnswer(const HttpRequest &request) const;

    FakePbx &m_pbx;
};
