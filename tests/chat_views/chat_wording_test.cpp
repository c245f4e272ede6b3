/*
 * Pins the exact English and Polish wording that the chat helpers give for reaction counts,
 * reaction names, toggle hints and typing notices. Each test runs a table of cases through both
 * locales and compares whole strings, so a changed translation or plural rule fails here. The two
 * locale lookups serve all three tests, while the actor builder serves the typing one.
 */
#include "features/chat/actor_ref.h"
#include "features/chat/chat_wording.h"
#include "features/chat/message.h"
#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

const AppLocalizations &en()
{
    return lookupAppLocalizations(u"en");
}
const AppLocalizations &pl()
{
    return lookupAppLocalizations(u"pl");
}

// One string becomes both id and display name, so different names in a case also give different
// ids.
ActorRef typer(const QString &name)
{
    ActorRef actor;
    actor.id = name;
    actor.displayName = name;
    return actor;
}

} // namespace

TEST(ChatWording, ReactionCountPhrases)
{
    struct Case
    {
        qint64 count;
        // True when the user's own reaction is part of the count; a count of 1 then reads "only
        // you" instead of "1 person".
        bool mine;
        const char *english;
        const char *polish;
    };
    // Polish needs three plural forms: 1 takes "osoba", 2, 3 and 22 take "osoby", and 0, 5, 12 and
    // 14 take "osób". 12 and 22 both end in 2 yet differ, so a rule that looks at the last digit
    // alone fails here.
    const Case cases[] = {
        {1, true, "only you", "tylko Ty"},
        {2, true, "2 people, including you", "2 osoby, w tym Ty"},
        {3, true, "3 people, including you", "3 osoby, w tym Ty"},
        {5, true, "5 people, including you", "5 osób, w tym Ty"},
        {12, true, "12 people, including you", "12 osób, w tym Ty"},
        {22, true, "22 people, including you", "22 osoby, w tym Ty"},
        {1, false, "1 person", "1 osoba"},
        {2, false, "2 people", "2 osoby"},
        {5, false, "5 people", "5 osób"},
        {14, false, "14 people", "14 osób"},
        // Zero is a number, not "only you".
        {0, true, "0 people, including you", "0 osób, w tym Ty"},
    };
    for (const Case &c : cases) {
        const Reaction reaction{ReactionKind::done, c.count, c.mine};
        EXPECT_EQ(reactionCountPhrase(en(), reaction), QString::fromUtf8(c.english)) << c.count;
        EXPECT_EQ(reactionCountPhrase(pl(), reaction), QString::fromUtf8(c.polish)) << c.count;
    }
    // The chip label is the reaction name, a comma and the count phrase.
    EXPECT_EQ(reactionChipLabel(en(), Reaction{ReactionKind::agree, 1, true}),
              QStringLiteral("Agree, only you"));
    EXPECT_EQ(reactionChipLabel(pl(), Reaction{ReactionKind::thanks, 3, true}),
              QStringLiteral("Dziękuję, 3 osoby, w tym Ty"));
}

TEST(ChatWording, ReactionLabelsAndHints)
{
    struct Case
    {
        ReactionKind kind;
        const char *english;
        const char *polish;
    };
    const Case cases[] = {
        {ReactionKind::agree, "Agree", "Zgoda"},         {ReactionKind::done, "Done", "Zrobione"},
        {ReactionKind::thanks, "Thanks", "Dziękuję"},    {ReactionKind::seen, "Seen", "Widzę"},
        {ReactionKind::question, "Question", "Pytanie"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(reactionLabel(en(), c.kind), QString::fromUtf8(c.english));
        EXPECT_EQ(reactionLabel(pl(), c.kind), QString::fromUtf8(c.polish));
    }
    // The flag tells whether the reaction is already set: false offers to add it, true to take it
    // back.
    EXPECT_EQ(reactionToggleHint(en(), ReactionKind::seen, false),
              QStringLiteral("Add reaction: Seen"));
    EXPECT_EQ(reactionToggleHint(pl(), ReactionKind::seen, true),
              QStringLiteral("Cofnij reakcję: Widzę"));
}

TEST(ChatWording, TypingByFirstNames)
{
    struct Case
    {
        QStringList names;
        const char *english;
        const char *polish;
    };
    // The wording turns on how many people type: none gives an empty text, one or two are named by
    // the part before the first space, and three are no longer named. The Polish verb changes too:
    // "pisze" for one, "piszą" for two, and "pisze" again after "Kilka osób".
    const Case cases[] = {
        {{}, "", ""},
        {{"Alpha Beta Gamma"}, "Alpha is typing...", "Alpha pisze..."},
        {{"Alpha Beta", "Delta Epsilon"},
         "Alpha and Delta are typing...",
         "Alpha i Delta piszą..."},
        {{"Alpha Beta", "Delta Epsilon", "Zeta"},
         "Several people are typing...",
         "Kilka osób pisze..."},
        // A name without a space is its own first name.
        {{"Cher"}, "Cher is typing...", "Cher pisze..."},
    };
    for (const Case &c : cases) {
        QList<ActorRef> typers;
        for (const QString &name : c.names)
            typers.append(typer(name));
        EXPECT_EQ(typingText(en(), typers), QString::fromUtf8(c.english));
        EXPECT_EQ(typingText(pl(), typers), QString::fromUtf8(c.polish));
    }
}
