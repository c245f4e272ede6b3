/*
 * Checks the conversion between message text with tokens, such as <@all> or <@ plus an id and >,
 * and the text a user sees, with labels such as @Anna. Decoding gives the visible text together
 * with its list of mentions, and encoding needs that same list to put the tokens back. Rendering
 * goes one way and keeps no list. The tests are mostly tables of input and expected output, with
 * the failing case named in the message.
 */
#include "features/chat/conversation/mention_tokens.h"

#include "runtime/json/ordered_json.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

// The ids contain letters, which the upper-case cases rely on: toUpper() would leave an id of
// digits unchanged.
const QString annaId = QStringLiteral("0a1b2c3d-0000-4000-8000-00000000000a");
const QString annabelId = QStringLiteral("0a1b2c3d-0000-4000-8000-00000000000b");
const QString otherAnnaId = QStringLiteral("0a1b2c3d-0000-4000-8000-00000000000c");
// Starts with "ab" so that its token contains the text "@a". Replacing the label "@Ab" and then
// searching the whole result for "@a" would hit "<@ab000000" and break the token.
const QString shortId = QStringLiteral("ab000000-0000-4000-8000-000000000000");

ActorRef actor(const QString &id, const QString &name)
{
    return ActorRef{id, name, std::nullopt, ActorKind::person, ActorState::active};
}

// Wraps the id as it stands, without a check, so it also builds the malformed tokens of the
// negative cases.
QString token(const QString &id)
{
    return QStringLiteral("<@") + id + QStringLiteral(">");
}

} // namespace

TEST(MentionTokens, ThePatternIsLowerCaseUuidsOrAll)
{
    struct Case
    {
        QString text;
        bool isToken;
    };
    const Case cases[] = {
        {token(annaId), true},
        {QStringLiteral("<@all>"), true},
        {token(annaId.toUpper()), false},
        {QStringLiteral("<@ALL>"), false},
        {QStringLiteral("<@0a1b2c3d00004000800000000000000a>"), false},
        {QStringLiteral("<@0a1b2c3d-0000-4000-8000-00000000000>"), false},
        {QStringLiteral("@all"), false},
    };
    for (const Case &c : cases) {
        const auto match = mentionToken().match(c.text);
        // The match must cover the whole text. A hit on a part of it would not make the text a
        // token.
        EXPECT_EQ(match.hasMatch() && match.capturedLength() == c.text.size(), c.isToken)
            << c.text.toStdString();
    }
}

TEST(MentionTokens, RenderingReplacesEveryToken)
{
    // Annabel is left out on purpose: a well-formed token whose actor is not listed renders as a
    // bare "@", so "x" + token + "y" gives "x@y". Text that does not fit the pattern, such as an
    // upper-case id, stays as it is.
    const QList<ActorRef> mentions{actor(annaId, "Anna")};
    struct Case
    {
        QString text;
        QString rendered;
    };
    const Case cases[] = {
        {token(annaId) + " and <@all>", "@Anna and @everyone"},
        {"x" + token(annabelId) + "y", "x@y"},
        {token(annaId.toUpper()), token(annaId.toUpper())},
        {"no tokens", "no tokens"},
        {"<@all><@all>", "@everyone@everyone"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(renderMentionTokens(c.text, mentions, "everyone"), c.rendered)
            << c.text.toStdString();
}

TEST(MentionTokens, EncodingReplacesLabelsLongestFirst)
{
    const ComposerMention anna = ComposerMention::person(actor(annaId, "Anna"));
    const ComposerMention annabel = ComposerMention::person(actor(annabelId, "Annabel"));
    const ComposerMention otherAnna = ComposerMention::person(actor(otherAnnaId, "Anna"));
    const ComposerMention everyone = ComposerMention::everyone("wszyscy");
    struct Case
    {
        const char *name;
        QString text;
        QList<ComposerMention> mentions;
        QString encoded;
    };
    // Labels are matched as plain text with no word boundary, so "@Annabel" with only Anna
    // mentioned becomes Anna's token followed by "bel". With both mentioned, the longer label wins
    // whatever the list order. When two actors share a name, the first in the list takes every
    // occurrence.
    const Case cases[] = {
        {"one label", "hi @Anna!", {anna}, "hi " + token(annaId) + "!"},
        {"inside a longer word", "@Annabel", {anna}, token(annaId) + "bel"},
        {"prefix label listed first",
         "@Annabel @Anna",
         {anna, annabel},
         token(annabelId) + " " + token(annaId)},
        {"same name: first in the list",
         "@Anna @Anna",
         {otherAnna, anna},
         token(otherAnnaId) + " " + token(otherAnnaId)},
        {"everyone", "@wszyscy look", {everyone}, "<@all> look"},
        {"label deleted by the user", "plain text", {anna}, "plain text"},
        {"no mentions", "@Anna", {}, "@Anna"},
        // A short label never cuts into a token that was just written.
        {"label inside a written token",
         "@Ab @a",
         {ComposerMention::person(actor(shortId, "Ab")),
          ComposerMention::person(actor(annaId, "a"))},
         token(shortId) + " " + token(annaId)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(encodeMentions(c.text, c.mentions), c.encoded) << c.name;
}

TEST(MentionTokens, DecodingCollectsEachMentionOnce)
{
    const QList<ActorRef> mentioned{actor(annaId, "Anna"), actor(annabelId, "Annabel")};
    struct Case
    {
        const char *name;
        QString text;
        QString everyoneWord;
        QString decoded;
        QStringList labels;
    };
    // A mention is listed once, at its first appearance, though each of its tokens is replaced. An
    // unknown actor leaves a bare "@" and no mention, so that token cannot be rebuilt by encoding.
    const Case cases[] = {
        {"same token three times",
         token(annaId) + token(annaId) + " " + token(annaId),
         "all",
         "@Anna@Anna @Anna",
         {"@Anna"}},
        {"everyone in Polish", "<@all> hej", "wszyscy", "@wszyscy hej", {"@wszyscy"}},
        {"everyone in English", "<@all>", "everyone", "@everyone", {"@everyone"}},
        {"unknown actor", "hi " + token(otherAnnaId), "all", "hi @", {}},
        {"order of first appearance",
         token(annabelId) + " " + token(annaId) + " " + token(annabelId),
         "all",
         "@Annabel @Anna @Annabel",
         {"@Annabel", "@Anna"}},
    };
    for (const Case &c : cases) {
        const DecodedMentions result = decodeMentions(c.text, mentioned, c.everyoneWord);
        EXPECT_EQ(result.text, c.decoded) << c.name;
        QStringList labels;
        for (const ComposerMention &m : result.mentions)
            labels.append(m.label);
        EXPECT_EQ(labels, c.labels) << c.name;
    }

    // The table compares labels only, so the token is checked here. <@all> needs no entry in the
    // list of actors.
    const DecodedMentions everyone = decodeMentions("<@all>", {}, "wszyscy");
    ASSERT_EQ(everyone.mentions.size(), 1);
    EXPECT_EQ(everyone.mentions.first().token, QStringLiteral("<@all>"));
}

TEST(MentionTokens, DecodingThenEncodingGivesTheTextBack)
{
    const QList<ActorRef> mentioned{actor(annaId, "Anna"), actor(annabelId, "Annabel")};
    // The round trip holds because each actor here is in the list. The last text decodes to
    // "@Anna@Annabel", which encodes correctly only if "@Annabel" is taken before "@Anna".
    const QString texts[] = {
        token(annabelId) + ", " + token(annaId) + " i <@all>: spotkanie",
        "bez wzmianek",
        token(annaId) + token(annabelId),
    };
    for (const QString &text : texts) {
        const DecodedMentions decoded = decodeMentions(text, mentioned, "wszyscy");
        EXPECT_EQ(encodeMentions(decoded.text, decoded.mentions), text) << text.toStdString();
    }
}

TEST(MentionTokens, ComposerMentionsAreEqualByToken)
{
    const ComposerMention a{"@Anna", token(annaId)};
    const ComposerMention renamed{"@Anna N.", token(annaId)};
    EXPECT_EQ(a, renamed);
    // This mention has the label "@Anna" as well, but its token is <@all>, so the two differ.
    EXPECT_NE(a, ComposerMention::everyone("Anna"));
    // The bytes are compared, which fixes the order of the keys: label first, then token.
    EXPECT_EQ(a.toJson().toJson(),
              QByteArray(R"({"label":"@Anna","token":"<@)") + annaId.toLatin1() + R"(>"})");
}
