/*
 * Serves the call list and the conference rooms over HTTP from JSON members that a test fills in.
 * The constructor registers both routes, and their handlers read the members at request time, so a
 * change between two requests shows in the next answer. A call list request goes through
 * callsAnswer, which filters the records first and cuts one page out of the result second. The
 * static builders shape single records and store nothing.
 */
#include "support/fake_pbx/fake_pbx_history.h"

#include <QUrlQuery>

FakePbxHistory::FakePbxHistory(FakePbx &pbx)
    : m_pbx(pbx)
{
    FakeHttpServer &server = pbx.server();
    // The handler captures this, so the object has to outlive the serving of requests and stay at
    // its address. A set callsFault wins before the query is even parsed.
    server.route("GET", "/api/v1/mobile/calls", pbx.signedIn([this](const HttpRequest &request) {
        return callsFault ? *callsFault : callsAnswer(request);
    }));
    server.route("GET", "/api/v1/mobile/conference-rooms",
                 pbx.signedIn([this](const HttpRequest &) {
                     return roomsFault ? *roomsFault : HttpResponse::json(rooms);
                 }));
}

HttpResponse FakePbxHistory::callsAnswer(const HttpRequest &request) const
{
    const QUrlQuery query(request.query);
    // toInt yields 0 for a missing or unreadable page, and the floor of 1 turns that, like a
    // negative number, into the first page. An explicit pageSize of 0 becomes 1 in the same way,
    // not 25.
    const int page = std::max(1, query.queryItemValue(QStringLiteral("page")).toInt());
    const QString sizeText = query.queryItemValue(QStringLiteral("pageSize"));
    const int size = sizeText.isEmpty() ? 25 : std::max(1, sizeText.toInt());
    const QStringList counterparts =
        query.allQueryItemValues(QStringLiteral("counterpart"), QUrl::FullyDecoded);
    const QString fromText = query.queryItemValue(QStringLiteral("from"), QUrl::FullyDecoded);
    const QDateTime from = QDateTime::fromString(fromText, Qt::ISODateWithMs);

    QJsonArray narrowed;
    for (const QJsonValue &value : calls) {
        const QJsonObject record = value.toObject();
        if (!counterparts.isEmpty()) {
            bool matches = false;
            for (const char *key : {"counterparty", "source", "destination"})
                matches =
                    matches || counterparts.contains(record.value(QLatin1String(key)).toString());
            if (!matches)
                continue;
        }
        // A missing or unparsable "from" gives an invalid date, which switches this filter off
        // instead of failing the request.
        if (from.isValid()) {
            const QDateTime started = QDateTime::fromString(
                record.value(QStringLiteral("startedAt")).toString(), Qt::ISODateWithMs);
            if (started < from)
                continue;
        }
        narrowed.append(record);
    }
    QJsonObject answer;
    if (itemsNull) {
        answer.insert(QStringLiteral("items"), QJsonValue::Null);
    } else {
        QJsonArray items;
        // With 30 narrowed records and size 25, page 2 starts at index 25 and yields 5 items; page
        // 3 starts at 50 and yields an empty array. Widening before the multiplication keeps a
        // large page number from overflowing int.
        for (qsizetype i = qsizetype(page - 1) * size; i < narrowed.size() && items.size() < size;
             ++i)
            items.append(narrowed.at(i));
        answer.insert(QStringLiteral("items"), items);
    }
    answer.insert(QStringLiteral("total"), narrowed.size());
    // Tests whether the optional is set, not its value, so an explicit false is sent too.
    if (sourceAvailable)
        answer.insert(QStringLiteral("sourceAvailable"), *sourceAvailable);
    return HttpResponse::json(answer);
}

QJsonObject FakePbxHistory::call(const QString &id, const QString &direction,
                                 const QString &counterparty, const QDateTime &startedAt,
                                 const QString &disposition, qint64 billableSeconds,
                                 const QString &destinationName)
{
    QJsonObject record{
        {QStringLiteral("id"), id},
        {QStringLiteral("direction"), direction},
        {QStringLiteral("disposition"), disposition},
        {QStringLiteral("startedAt"), startedAt.toUTC().toString(Qt::ISODateWithMs)},
        {QStringLiteral("billableSeconds"), billableSeconds},
    };
    if (!counterparty.isEmpty())
        record.insert(QStringLiteral("counterparty"), counterparty);
    if (!destinationName.isEmpty())
        record.insert(QStringLiteral("destinationName"), destinationName);
    return record;
}

QJsonObject FakePbxHistory::room(const QString &id, const QString &name, const QString &number,
                                 bool pinRequired, double maxParticipants)
{
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("number"), number},
                       {QStringLiteral("pinRequired"), pinRequired},
                       {QStringLiteral("maxParticipants"), maxParticipants}};
}
