/*
 * Follows a mention from typing to display. foldForSearch reduces text to a form that ignores case
 * and Polish marks, mentionQueryAt finds the word being typed at the cursor, mentionMatches and
 * mentionCandidates settle which members to offer for it, and mentionSpans turns the tokens of a
 * text back into names. These are tested as plain functions on literals; the last test alone uses
 * the fixture, to count how often a conversation's members are fetched.
 */
#include "conversation_fixture.h"

#include "features/chat/conversation/mention_query.h"
#include "features/chat/conversation_members.h"
#include "runtime/text/search_folding.h"

#include "support/wait_until.h"

using namespace halvestra;

namespace {

TEST(SearchFoldingTest, PolishLettersFoldToPlainLowerCase)
{
    // Ł and ł have no Unicode decomposition, so removing combining marks is not enough for them;
    // they need a mapping of their own.
    EXPECT_EQ(foldForSearch(QStringLiteral("Łódź")), QStringLiteral("lodz"));
    EXPECT_EQ(foldForSearch(QStringLiteral("ŻÓŁW")), QStringLiteral("zolw"));
    EXPECT_EQ(foldForSearch(QStringLiteral("ąćęłńóśźż ĄĆĘŁŃÓŚŹŻ")),
              QStringLiteral("acelnoszz acelnoszz"));
    // Other letters keep their marks; a character outside the basic plane passes whole.
    EXPECT_EQ(foldForSearch(QStringLiteral("Müller 😀")), QStringLiteral("müller 😀"));
}

// The number in a query is the index of its "@". In "hi @Anna and" the "@" is at 3 and cursor 8
// stands right after the name, which gives "Anna" from 3; at 12 the blank at 8 lies between. A
// line break works like a blank both ways: it lets an "@" after it start a query and ends a query
// before it. Cursors below zero or past the end give none.
TEST(MentionQueryTest, AQueryIsTheWordAfterAnAtTypedAtAWordStart)
{
    const struct
    {
        const char *text;
        qsizetype cursor;
        std::optional<MentionQuery> query;
    } cases[] = {
        {"@", 1, MentionQuery{QString(), 0}},
        {"@An", 3, MentionQuery{QStringLiteral("An"), 0}},
        {"hi @An", 6, MentionQuery{QStringLiteral("An"), 3}},
        {"hi\n@", 4, MentionQuery{QString(), 3}},
        {"hi @Anna and", 8, MentionQuery{QStringLiteral("Anna"), 3}},
        {"hi @Anna and", 12, std::nullopt},      // the query ended at the blank
        {"mail jan@firma.pl", 17, std::nullopt}, // inside an e-mail address
        {"@@An", 4, std::nullopt},               // a second "@" ends it
        {"hi @An", 7, std::nullopt},             // past the end
        {"hi @An", -1, std::nullopt},
        {"hi", 0, std::nullopt},
        {"@An\n", 4, std::nullopt},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(mentionQueryAt(QString::fromUtf8(c.text), c.cursor), c.query)
            << c.text << " at " << c.cursor;
    }
}

// Both sides are folded, so "ŻÓŁ" finds "Żółkiewski". "kasz" fails because it sits inside
// "Łukasz", and "anna b" because it is longer than the name. An empty query matches, and two
// blanks in a row do not hide the word after them.
TEST(MentionQueryTest, NamesMatchByTheStartOfAnyWordFolded)
{
    const struct
    {
        const char *name;
        const char *query;
        bool matches;
    } cases[] = {
        {"Łukasz Żółkiewski", "luk", true}, {"Łukasz Żółkiewski", "zol", true},
        {"Łukasz Żółkiewski", "ŻÓŁ", true}, {"Łukasz Żółkiewski", "kasz", false},
        {"Anna  Nowak", "now", true},       {"Anna", "", true},
        {"Anna", "anna b", false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(mentionMatches(QString::fromUtf8(c.name), QString::fromUtf8(c.query)), c.matches)
            << c.name << " / " << c.query;
    }
}

ConversationMember member(const QString &id, const QString &name,
                          ActorState state = ActorState::active)
{
    ConversationMember made;
    made.id = id;
    made.displayName = name;
    made.state = state;
    return made;
}

TEST(MentionCandidatesTest, ThePickerListsMatchingMembersButNeverTheUser)
{
    const QList<ConversationMember> members{
        member(QStringLiteral("me"), QStringLiteral("Ewa Kowalska")),
        member(QStringLiteral("a"), QStringLiteral("Ewelina Nowak")),
        member(QStringLiteral("b"), QStringLiteral("Edward Ewert"), ActorState::departed),
        member(QStringLiteral("c"), QStringLiteral("Piotr Zieliński")),
        member(QStringLiteral("d"), QStringLiteral("Emil Wiśniewski")),
    };

    // The user "me" would match as "Ewa" but is left out. Edward Ewert matches by his second word
    // and is listed, though having departed he cannot be picked. "everyone" does not start with
    // "ew", so that entry is off, yet its count is still given: five members less the user make 4,
    // the departed one included.
    const MentionCandidates ew = mentionCandidates(
        members, QStringLiteral("ew"), QStringLiteral("me"), QStringLiteral("everyone"));
    ASSERT_EQ(ew.members.size(), 2);
    EXPECT_EQ(ew.members.at(0).member.id, QStringLiteral("a"));
    EXPECT_TRUE(ew.members.at(0).pickable);
    EXPECT_EQ(ew.members.at(1).member.id, QStringLiteral("b"));
    EXPECT_FALSE(ew.members.at(1).pickable);
    EXPECT_FALSE(ew.everyone);
    EXPECT_EQ(ew.everyoneCount, 4);

    // Ewelina, Edward and Emil match, and so does the word "everyone"; Piotr Zieliński has no word
    // that begins with "e".
    const MentionCandidates e = mentionCandidates(members, QStringLiteral("E"),
                                                  QStringLiteral("me"), QStringLiteral("everyone"));
    EXPECT_EQ(e.members.size(), 3);
    EXPECT_TRUE(e.everyone);

    const MentionCandidates nobody = mentionCandidates(
        members, QStringLiteral("xyz"), QStringLiteral("me"), QStringLiteral("everyone"));
    EXPECT_TRUE(nobody.members.isEmpty());
    EXPECT_FALSE(nobody.everyone);

    // The word for everyone is passed in, so the query is held against the translated "wszyscy".
    // The first three members less the user give 2.
    const MentionCandidates polish = mentionCandidates(
        members.mid(0, 3), QStringLiteral("wsz"), QStringLiteral("me"), QStringLiteral("wszyscy"));
    EXPECT_TRUE(polish.everyone);
    EXPECT_EQ(polish.everyoneCount, 2);

    // An empty query offers everyone even before there are members, so a caller has to expect a
    // count of 0.
    const MentionCandidates notLoaded =
        mentionCandidates({}, QString(), QStringLiteral("me"), QStringLiteral("everyone"));
    EXPECT_TRUE(notLoaded.everyone);
    EXPECT_EQ(notLoaded.everyoneCount, 0);
}

TEST(MentionSpansTest, TokensBecomeNamedSpansOfTheirKind)
{
    const QString me = QStringLiteral("11111111-1111-4111-8111-111111111111");
    const QString anna = QStringLiteral("22222222-2222-4222-8222-222222222222");
    const QString gone = QStringLiteral("33333333-3333-4333-8333-333333333333");
    ActorRef annaRef;
    annaRef.id = anna;
    annaRef.displayName = QStringLiteral("Anna");
    ActorRef meRef;
    meRef.id = me;
    meRef.displayName = QStringLiteral("Ja");
    // One arg() call with three strings fills the places in a single pass, so inserted text is not
    // searched for further places.
    const QString text = QStringLiteral("<@all> hi <@%1>, <@%2> and <@%3>!").arg(anna, me, gone);

    // The third id has no ActorRef, so its token becomes a bare "@" of kind other instead of
    // showing the raw id. The text begins with a token, and no empty plain span is put before it.
    const QList<MentionSpan> others =
        mentionSpans(text, me, {annaRef, meRef}, QStringLiteral("everyone"));
    EXPECT_EQ(others, (QList<MentionSpan>{
                          {QStringLiteral("@everyone"), MentionSpanKind::everyone},
                          {QStringLiteral(" hi "), MentionSpanKind::plain},
                          {QStringLiteral("@Anna"), MentionSpanKind::other},
                          {QStringLiteral(", "), MentionSpanKind::plain},
                          {QStringLiteral("@Ja"), MentionSpanKind::user},
                          {QStringLiteral(" and "), MentionSpanKind::plain},
                          {QStringLiteral("@"), MentionSpanKind::other},
                          {QStringLiteral("!"), MentionSpanKind::plain},
                      }));

    // With the last argument true, a mention of the user gets the kind own in place of user. The
    // name comes from the actor, so the word for everyone plays no part here.
    const QList<MentionSpan> own =
        mentionSpans(QStringLiteral("<@%1>").arg(me), me, {meRef}, QStringLiteral("wszyscy"), true);
    EXPECT_EQ(own, QList<MentionSpan>{(MentionSpan{QStringLiteral("@Ja"), MentionSpanKind::own})});
    // Upper-case ids are no tokens.
    const QString upper = QStringLiteral("<@ABCDEF22-2222-4222-8222-222222222222>");
    EXPECT_EQ(mentionSpans(upper, me, {annaRef}, QStringLiteral("everyone")),
              QList<MentionSpan>{MentionSpan{upper}});
}

class ConversationMembersTest : public ConversationFixture
{};

TEST_F(ConversationMembersTest, MembersAreFetchedOnceAndAgainForANewClient)
{
    // Without a client the loading still ends, with an empty list as the value rather than no
    // value.
    auto *offline = app.container().read(conversationMembersProvider(x));
    ASSERT_TRUE(waitUntil([&] { return !offline->state().loading; }));
    EXPECT_EQ(offline->state().value, QList<ConversationMember>());

    signedIn();
    auto *members = app.container().read(conversationMembersProvider(x));
    // The provider is read again after the sign-in, and the wait asks for a list that is not
    // empty, since an empty one is also what the time without a client gave.
    ASSERT_TRUE(
        waitUntil([&] { return members->state().value && !members->state().value->isEmpty(); }));
    QStringList ids;
    for (const ConversationMember &m : *members->state().value)
        ids.append(m.id);
    EXPECT_TRUE(ids.contains(anna));
    EXPECT_EQ(app.container().read(conversationMembersProvider(x)), members);
    // One request in all: none went out before the sign-in, and the repeated read above returned
    // the same controller without fetching again.
    EXPECT_EQ(pbx.server()
                  .requestsTo(QStringLiteral("/api/v1/mobile/chat/conversations/%1/members").arg(x))
                  .size(),
              1);
}

} // namespace
