/*
 * Checks how call records and pages are read from JSON and written back, and how a call is matched
 * to a person. HistoryCall::fromJson turns loose fields into a flow, an outcome and a
 * counterparty, toJson writes a narrower record that fromJson can read again, and
 * HistoryPage::fromJson reads a whole page. resolveCallParty then works on a finished call
 * together with the lists of clients and colleagues. These are plain value checks that need no app
 * or server.
 */
#include "features/contacts/client_contact.h"
#include "features/contacts/team_member.h"
#include "features/history/call_party.h"
#include "features/history/history_call.h"
#include "runtime/format_exception.h"
#include "runtime/json/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

// Text that is malformed or holds no object gives an empty object, so a typo in a test record
// shows up as missing fields and not as a parse error.
QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

HistoryCall callFrom(const char *json)
{
    return HistoryCall::fromJson(object(json));
}

// The id is just the name again, as the matching tests compare the name and the client flag.
TeamMember member(const QString &name, const QString &number)
{
    TeamMember m;
    m.subscriberId = name;
    m.displayName = name;
    m.primaryNumber = number;
    return m;
}

ClientContact client(const QString &name, const QString &number)
{
    ClientContact c;
    c.id = name;
    c.displayName = name;
    c.phoneNumber = number;
    return c;
}

} // namespace

TEST(HistoryCallTest, PersonDirectionDecidesAndTheRecordIsWrittenBackInKeyOrder)
{
    const HistoryCall call = callFrom(R"({
        "id": "c-1", "direction": "outbound", "personDirection": "inbound",
        "disposition": "answered", "source": "+48601000111", "destination": "101",
        "destinationName": "Front desk", "startedAt": "2025-03-05T10:15:00Z",
        "billableSeconds": 61.9})");
    // personDirection outweighs direction, and the incoming flow in turn makes source, not
    // destination, the counterparty.
    EXPECT_EQ(call.flow, CallFlow::incoming);
    EXPECT_TRUE(call.answered);
    EXPECT_EQ(call.outcome, CallOutcome::answered);
    EXPECT_EQ(call.counterparty, "+48601000111");
    // The name belongs to the destination, 101, which is not the other side of an incoming call,
    // so it is dropped.
    EXPECT_EQ(call.destinationName, std::nullopt);
    // Fractions are cut, not rounded: 61.9 gives 61.
    EXPECT_EQ(call.billableSeconds, 61);

    const OrderedJsonObject json = call.toJson();
    // The resolved counterparty replaces source and destination. Both direction keys stay, because
    // reading back with "outbound" alone would turn this call into an outgoing one.
    EXPECT_EQ(json.keys(), (QStringList{"id", "direction", "personDirection", "disposition",
                                        "counterparty", "startedAt", "billableSeconds"}));
    // Comparing the whole text also pins the milliseconds that are added to the time.
    EXPECT_EQ(json.toJson(), R"({"id":"c-1","direction":"outbound","personDirection":"inbound",)"
                             R"("disposition":"answered","counterparty":"+48601000111",)"
                             R"("startedAt":"2025-03-05T10:15:00.000Z","billableSeconds":61})");
}

TEST(HistoryCallTest, RecordsReadBackTheSameExceptAnIncomingCallsName)
{
    const HistoryCall outgoing = callFrom(R"({
        "id": "c-2", "direction": "outbound", "disposition": "busy", "destination": "204",
        "destinationName": "Jan", "startedAt": "2025-03-05T10:15:00.123456+01:00",
        "billableSeconds": 0})");
    // Equality after the round trip covers the name too, since an outgoing call's destinationName
    // is that of the other side.
    const HistoryCall back = HistoryCall::fromJson(outgoing.toJson().toObject());
    EXPECT_EQ(back, outgoing);
    // 10:15 at +01:00 is 09:15 UTC, and the microseconds survive where milliseconds alone would
    // leave .123.
    EXPECT_EQ(outgoing.toJson().toObject().value("startedAt").toString(),
              "2025-03-05T09:15:00.123456Z");

    const HistoryCall incoming =
        callFrom(R"({"id": "c-3", "direction": "inbound", "counterparty": "600",
                     "startedAt": "2025-03-05T10:15:00Z", "billableSeconds": 5})")
            .withName(QStringLiteral("Ewa"));
    EXPECT_EQ(incoming.destinationName, "Ewa");
    EXPECT_EQ(incoming.toJson().toObject().value("destinationName").toString(), "Ewa");
    const HistoryCall incomingBack = HistoryCall::fromJson(incoming.toJson().toObject());
    // toJson writes the name, yet fromJson ignores it for an incoming call, so withName has to set
    // it again before the two calls are equal.
    EXPECT_EQ(incomingBack.destinationName, std::nullopt);
    EXPECT_EQ(incomingBack.withName(QStringLiteral("Ewa")), incoming);
}

TEST(HistoryCallTest, FlowOutcomeAndCounterpartyFallbacks)
{
    struct Case
    {
        const char *json;
        CallFlow flow;
        CallOutcome outcome;
        QString counterparty;
    };
    // In order: local means internal, and a missing disposition means failed. An incoming call
    // prefers source to destination. A disposition that is not text counts as failed, and an
    // explicit counterparty beats destination. An unlisted word such as canceled is failed too,
    // and without any number the counterparty is empty. A null personDirection falls back to
    // direction, and destination does not stand in for a missing incoming caller.
    const Case cases[] = {
        {R"({"direction": "local", "destination": "204"})", CallFlow::internal, CallOutcome::failed,
         "204"},
        {R"({"direction": "inbound", "disposition": "no_answer", "source": "600",
             "destination": "101"})",
         CallFlow::incoming, CallOutcome::noAnswer, "600"},
        {R"({"direction": "outbound", "disposition": 3, "counterparty": "700",
             "destination": "701"})",
         CallFlow::outgoing, CallOutcome::failed, "700"},
        {R"({"direction": "outbound", "disposition": "canceled"})", CallFlow::outgoing,
         CallOutcome::failed, ""},
        {R"({"direction": "inbound", "personDirection": null, "disposition": "busy",
             "counterparty": null, "destination": "101"})",
         CallFlow::incoming, CallOutcome::busy, ""},
    };
    for (const Case &c : cases) {
        // The fields fromJson insists on are added below, so each case shows only what varies.
        QJsonObject json = object(c.json);
        json.insert("id", "x");
        json.insert("startedAt", "2025-01-01T00:00:00Z");
        json.insert("billableSeconds", 0);
        const HistoryCall call = HistoryCall::fromJson(json);
        EXPECT_EQ(call.flow, c.flow) << c.json;
        EXPECT_EQ(call.outcome, c.outcome) << c.json;
        EXPECT_EQ(call.answered, c.outcome == CallOutcome::answered) << c.json;
        EXPECT_EQ(call.counterparty, c.counterparty) << c.json;
    }
}

TEST(HistoryCallTest, BrokenRecordsAndPagesFail)
{
    // The first four each lack one required field: id, direction, startedAt, then billableSeconds.
    // The others have a wrong type or value; 7.7e41 and -1e19 lie outside the range of a 64-bit
    // integer and must be refused, not converted.
    const char *broken[] = {
        R"({"direction": "inbound", "startedAt": "2025-01-01T00:00:00Z", "billableSeconds": 1})",
        R"({"id": "a", "startedAt": "2025-01-01T00:00:00Z", "billableSeconds": 1})",
        R"({"id": "a", "direction": "inbound", "billableSeconds": 1})",
        R"({"id": "a", "direction": "inbound", "startedAt": "2025-01-01T00:00:00Z"})",
        R"({"id": "a", "direction": "inbound", "startedAt": "yesterday", "billableSeconds": 1})",
        R"({"id": "a", "direction": "inbound", "startedAt": "2025-01-01T00:00:00Z",
            "billableSeconds": 1, "destination": 204})",
        R"({"id": "a", "direction": "inbound", "startedAt": "2025-01-01T00:00:00Z",
            "billableSeconds": "1"})",
        R"({"id": "a", "direction": "inbound", "startedAt": "2025-01-01T00:00:00Z",
            "billableSeconds": 7.7e41})",
        R"({"id": "a", "direction": "inbound", "startedAt": "2025-01-01T00:00:00Z",
            "billableSeconds": -1e19})",
    };
    for (const char *json : broken)
        EXPECT_THROW(callFrom(json), FormatException) << json;

    // items must be present and be a list of objects, while the optional fields must have the
    // right type and range when given; 1e19 is above the 64-bit limit of about 9.2e18.
    for (const char *page :
         {R"([])", R"({"items": null})", R"({"total": 3})", R"({"items": [1]})",
          R"({"items": [], "sourceAvailable": "no"})", R"({"items": [], "total": 1e19})"}) {
        // object() would turn the bare array into an empty object, so an array is passed on as an
        // array to test that very case.
        EXPECT_THROW(HistoryPage::fromJson(QJsonDocument::fromJson(page).isArray()
                                               ? QJsonValue(QJsonDocument::fromJson(page).array())
                                               : QJsonValue(object(page))),
                     FormatException)
            << page;
    }
    // Only items is required: total falls back to 0 and sourceAvailable to true.
    const HistoryPage empty = HistoryPage::fromJson(object(R"({"items": []})"));
    EXPECT_TRUE(empty.items.isEmpty());
    EXPECT_EQ(empty.total, 0);
    EXPECT_TRUE(empty.sourceAvailable);
    const HistoryPage counted =
        HistoryPage::fromJson(object(R"({"items": [], "total": 30.7, "sourceAvailable": false})"));
    EXPECT_EQ(counted.total, 30);
    EXPECT_FALSE(counted.sourceAvailable);
}

TEST(CallPartyTest, ColleagueBeforeClientAndOnlyDigitsCompared)
{
    // This number and Acme's both come down to the digits 48221001004, so the order of the lists
    // is what decides between them.
    const QList<TeamMember> team{member("Jan Kowalski", "+48 22 100-10-04")};
    const QList<ClientContact> clients{client("Acme", "48221001004"), client("Beta", "0221001005")};
    const auto party = [&](const QString &counterparty, std::optional<QString> name = {}) {
        HistoryCall call;
        call.flow = CallFlow::outgoing;
        call.counterparty = counterparty;
        call.destinationName = name;
        return resolveCallParty(call, clients, team);
    };
    EXPECT_EQ(party("48221001004"), (CallParty{"Jan Kowalski", false}));
    EXPECT_EQ(party("+48221001004"), (CallParty{"Jan Kowalski", false}));
    // With an empty team the same digits reach the client, and the flag turns true.
    EXPECT_EQ(resolveCallParty(
                  [] {
                      HistoryCall call;
                      call.counterparty = "48 22 100 10 04";
                      return call;
                  }(),
                  clients, {}),
              (CallParty{"Acme", true}));
    // A trunk prefix makes a different number.
    EXPECT_EQ(party("221001005"), std::nullopt);
    EXPECT_EQ(party("0221001005"), (CallParty{"Beta", true}));
    // The name on the call is the last resort, used when neither list has the number. With no name
    // either, there is no party at all.
    EXPECT_EQ(party("", QStringLiteral("Reception")), (CallParty{"Reception", false}));
    EXPECT_EQ(party("999", QStringLiteral("Reception")), (CallParty{"Reception", false}));
    EXPECT_EQ(party(""), std::nullopt);
    // Only the primary number counts.
    TeamMember withOthers = member("Ola", "205");
    withOthers.numbers = {"206"};
    HistoryCall other;
    other.counterparty = "206";
    EXPECT_EQ(resolveCallParty(other, {}, {withOthers}), std::nullopt);
}
