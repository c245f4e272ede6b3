/*
 * Checks how directory records are read from JSON and searched, and how live presence is laid over
 * a team list. Most cases start from one valid record and change a single field, so each result
 * can be traced to that field. Bad required data fails the whole list with a FormatException,
 * whereas unknown presence texts and odd availability values are tolerated. The overlay tests then
 * take parsed members and combine them with a map from subscriber id to presence.
 */
#include "features/contacts/client_contact.h"
#include "features/contacts/directory_lists.h"
#include "features/contacts/team_member.h"
#include "runtime/format_exception.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

// A valid record without any optional field; the tests add, replace or remove one key at a time.
QJsonObject anna()
{
    return QJsonObject{{"subscriberId", "s-1"},
                       {"displayName", "Anna Nowak"},
                       {"primaryNumber", "101"},
                       {"presence", "available"},
                       {"self", false}};
}

// Works on its own copy of the object. An undefined value removes the key, while a null value is
// stored as null, so a missing field and a null field can be tested apart.
QJsonObject with(QJsonObject object, const QString &key, const QJsonValue &value)
{
    if (value.isUndefined())
        object.remove(key);
    else
        object.insert(key, value);
    return object;
}

} // namespace

TEST(TeamPresenceTest, WireTextsReadExactly)
{
    // Two texts, "busy" and "in_call", share one value. Anything not known, a different case or an
    // empty text included, reads as unknown and does not throw, so a new server value cannot break
    // a list.
    const std::vector<std::pair<QString, TeamPresence>> cases{
        {"available", TeamPresence::available},
        {"ringing", TeamPresence::ringing},
        {"busy", TeamPresence::busy},
        {"in_call", TeamPresence::busy},
        {"break", TeamPresence::onBreak},
        {"do_not_disturb", TeamPresence::doNotDisturb},
        {"unavailable", TeamPresence::unavailable},
        {"offline", TeamPresence::unknown},
        {"", TeamPresence::unknown},
        {"Available", TeamPresence::unknown},
        {"on_break", TeamPresence::unknown},
    };
    for (const auto &[text, presence] : cases)
        EXPECT_EQ(parseTeamPresence(text), presence) << text.toStdString();
}

TEST(TeamMemberTest, ReadsEveryField)
{
    // The numbers mix the primary one, another text, an integer and a null to show what the reader
    // filters out.
    const QJsonObject full{{"subscriberId", "s-7"},
                           {"personId", "p-7"},
                           {"displayName", "Jan Kowalski"},
                           {"departmentName", "Sales"},
                           {"primaryNumber", "107"},
                           {"numbers", QJsonArray{"107", "102", 7, QJsonValue::Null, "+48 601"}},
                           {"presence", "in_call"},
                           {"availability", "break"},
                           {"self", true}};
    const TeamMember member = TeamMember::fromJson(full);
    EXPECT_EQ(member.subscriberId, "s-7");
    EXPECT_EQ(member.personId, QString("p-7"));
    EXPECT_EQ(member.displayName, "Jan Kowalski");
    EXPECT_EQ(member.departmentName, QString("Sales"));
    EXPECT_EQ(member.primaryNumber, "107");
    // The primary number and the elements that are not texts are dropped, the order kept.
    EXPECT_EQ(member.numbers, (QStringList{"102", "+48 601"}));
    EXPECT_EQ(member.presence, TeamPresence::busy);
    // The break comes from availability and not from presence: this member is busy in a call and
    // on a break at the same time.
    EXPECT_TRUE(member.onBreak);
    EXPECT_TRUE(member.self);
}

TEST(TeamMemberTest, OptionalFieldsAndAvailability)
{
    struct Case
    {
        const char *what;
        QJsonObject json;
        QStringList numbers;
        bool onBreak;
    };
    // Null numbers count the same as none. Availability is read leniently: only the exact text
    // "break" sets the flag, and even a boolean is simply no break.
    const std::vector<Case> cases{
        {"no numbers", anna(), {}, false},
        {"null numbers", with(anna(), "numbers", QJsonValue::Null), {}, false},
        {"only the primary", with(anna(), "numbers", QJsonArray{"101"}), {}, false},
        {"break", with(anna(), "availability", "break"), {}, true},
        {"available", with(anna(), "availability", "available"), {}, false},
        {"break in capitals", with(anna(), "availability", "BREAK"), {}, false},
        {"not a text", with(anna(), "availability", true), {}, false},
    };
    for (const Case &c : cases) {
        const TeamMember member = TeamMember::fromJson(c.json);
        EXPECT_EQ(member.numbers, c.numbers) << c.what;
        EXPECT_EQ(member.onBreak, c.onBreak) << c.what;
        EXPECT_FALSE(member.personId) << c.what;
        EXPECT_FALSE(member.departmentName) << c.what;
    }
}

TEST(TeamMemberTest, OneBadElementFailsTheWholeList)
{
    // Missing, null and wrongly typed required fields are all errors. An optional field may be
    // absent, but if it is there with the wrong type, as with the person id 4, it fails too.
    const std::vector<std::pair<const char *, QJsonValue>> cases{
        {"no self", with(anna(), "self", QJsonValue::Undefined)},
        {"null self", with(anna(), "self", QJsonValue::Null)},
        {"self as text", with(anna(), "self", "false")},
        {"no subscriber id", with(anna(), "subscriberId", QJsonValue::Undefined)},
        {"number as integer", with(anna(), "primaryNumber", 101)},
        {"no presence", with(anna(), "presence", QJsonValue::Undefined)},
        {"numbers not a list", with(anna(), "numbers", "102")},
        {"person id not a text", with(anna(), "personId", 4)},
        {"not an object", QJsonValue("anna")},
    };
    for (const auto &[what, element] : cases) {
        // A good record stands first, so the exception shows that the list is rejected as a whole
        // and not cut down to its valid part.
        const QJsonArray body{anna(), element};
        EXPECT_THROW(parseTeamList(body), FormatException) << what;
    }
    // The list has to be the outermost value; an object that wraps it is refused.
    EXPECT_THROW(parseTeamList(QJsonObject{{"items", QJsonArray{anna()}}}), FormatException);
    // The counterpart to the failures above: two complete records pass through the same call.
    EXPECT_EQ(parseTeamList(QJsonArray{anna(), with(anna(), "subscriberId", "s-2")}).size(), 2);
}

TEST(TeamMemberTest, MatchesNameInLowerCaseAndPrimaryNumberOnly)
{
    // The extra number 555 is there to prove that the search leaves additional numbers out.
    TeamMember member = TeamMember::fromJson(with(anna(), "numbers", QJsonArray{"555"}));
    EXPECT_TRUE(member.matches("ann"));
    EXPECT_TRUE(member.matches("nowak"));
    EXPECT_TRUE(member.matches("101"));
    EXPECT_TRUE(member.matches(""));
    EXPECT_FALSE(member.matches("555"));
    // Set after parsing and still found, so the match uses the current name. It also shows that
    // lower-casing covers letters beyond ASCII.
    member.displayName = "Łucja Żak";
    EXPECT_TRUE(member.matches("łucja ż"));
}

TEST(ClientContactTest, ReadsAndMatchesByNameNumberOrOrganization)
{
    const ClientContact acme =
        ClientContact::fromJson(QJsonObject{{"id", "c-1"},
                                            {"displayName", "Piotr Zieliński"},
                                            {"phoneNumber", "+48 22 555 01 01"},
                                            {"organization", "ACME Ltd"}});
    EXPECT_EQ(acme.organization, QString("ACME Ltd"));
    EXPECT_TRUE(acme.matches("acme"));
    EXPECT_TRUE(acme.matches("zieliń"));
    // The number is compared as written, so the space in the query has to match the one in the
    // number.
    EXPECT_TRUE(acme.matches("555 01"));
    EXPECT_FALSE(acme.matches("beta"));

    const ClientContact plain = ClientContact::fromJson(
        QJsonObject{{"id", "c-2"}, {"displayName", "Ewa"}, {"phoneNumber", "600"}});
    EXPECT_FALSE(plain.organization);
    // A missing organization just does not match; the search goes on with the name and the number.
    EXPECT_FALSE(plain.matches("acme"));
    // The record has no phone number, which a client needs, so the list fails.
    EXPECT_THROW(parseClientList(QJsonArray{QJsonObject{{"id", "c-3"}, {"displayName", "X"}}}),
                 FormatException);
}

TEST(TeamOverlayTest, LivePresenceReplacesListPresenceAndBreak)
{
    TeamMember onBreak = TeamMember::fromJson(with(anna(), "availability", "break"));
    TeamMember other = TeamMember::fromJson(with(anna(), "subscriberId", "s-2"));
    const QList<TeamMember> team{onBreak, other};

    // The map is keyed by subscriber id. It names s-1, has nothing for s-2, and its s-9 belongs to
    // no member of this team.
    const QList<TeamMember> live =
        withLivePresence(team, {{"s-1", TeamPresence::available}, {"s-9", TeamPresence::busy}});
    EXPECT_EQ(live.at(0).presence, TeamPresence::available);
    EXPECT_FALSE(live.at(0).onBreak); // the live value says the break is over
    // A member without a live value stays exactly as the list gave it.
    EXPECT_EQ(live.at(1), other);

    // The other direction: a live break sets the flag on s-2, whose record had none, while s-1
    // keeps the break from its list record because no live value contradicts it.
    const QList<TeamMember> resting = withLivePresence(team, {{"s-2", TeamPresence::onBreak}});
    EXPECT_TRUE(resting.at(1).onBreak);
    EXPECT_EQ(resting.at(0), onBreak);
}
