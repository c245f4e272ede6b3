// The one matching rule (folding, matching, highlighting) and the quick search's choice of hits.
#include "app/desktop_shell/desktop_search.h"
#include "l10n/app_localizations.h"
#include "runtime/text/search_folding.h"

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

// Runs the text rules behind the desktop search over tables of cases, then checks which hits
// desktopSearch picks and in what order. The rules build on each other: folding decides what
// counts as equal, matching looks for the folded query in a name or for its digits in a number,
// and highlighting has to carry a folded match back to the unfolded text. The helpers build plain
// values in memory and flatten the mixed result list to tagged strings, so one assertion compares
// its content and order.
TeamMember member(const QString &id, const QString &name, const QString &number, bool self = false)
{
    TeamMember m;
    m.subscriberId = id;
    m.displayName = name;
    m.primaryNumber = number;
    m.self = self;
    return m;
}

// The result tests expect displayName() of such a group to be its title, as in "c:Anna group 1".
Conversation conversation(const QString &id, const QString &title)
{
    Conversation c;
    c.id = id;
    c.kind = ConversationKind::group;
    c.title = title;
    return c;
}

// Keeps the order of the hits and tags each with its kind, so a conversation and a person of the
// same name stay distinct.
QStringList names(const QList<DesktopSearchResult> &results)
{
    QStringList out;
    for (const DesktopSearchResult &r : results) {
        // Whatever is not a conversation is read as a person; std::get throws if the variant ever
        // holds a third kind.
        if (const auto *c = std::get_if<ConversationResult>(&r))
            out << QStringLiteral("c:") + c->conversation.displayName();
        else
            out << QStringLiteral("p:") + std::get<PersonResult>(r).member.displayName;
    }
    return out;
}

} // namespace

// Stripping accents alone is not enough: Ó decomposes into O and a mark, but Ł has no Unicode
// decomposition and needs a mapping of its own.
TEST(Folding, PolishLettersBecomePlainAndLowerCase)
{
    struct Case
    {
        QString text;
        QString folded;
    } cases[] = {
        {QStringLiteral("Łódź"), QStringLiteral("lodz")},
        {QStringLiteral("ŻÓŁW"), QStringLiteral("zolw")},
        {QStringLiteral("Zażółć gęślą jaźń"), QStringLiteral("zazolc gesla jazn")},
        {QStringLiteral("Ąą Ćć Ęę Łł Ńń Óó Śś Źź Żż"),
         QStringLiteral("aa cc ee ll nn oo ss zz zz")},
        // A surrogate pair is one code point and stays as it is.
        {QStringLiteral("Ala 😀 Łukasz 𝔸"), QStringLiteral("ala 😀 lukasz 𝔸")},
        {QString(), QString()},
    };
    // A null QString equals an empty one, so the last row accepts either.
    for (const Case &c : cases)
        EXPECT_EQ(foldForSearch(c.text), c.folded) << c.text.toStdString();
}

TEST(Matching, NamesAndNumbers)
{
    struct Case
    {
        const char *query;
        const char *text;
        // nullopt stands for an entry without a number, where digits in the query can match only
        // the name.
        std::optional<QString> number;
        bool matches;
    } cases[] = {
        {"lodz", "Łódź", std::nullopt, true},
        {"ŁÓDŹ", "Lodz", std::nullopt, true},
        {"zolw", "Żółw", std::nullopt, true},
        {"  kowal  ", "Anna Kowalska", std::nullopt, true},
        {"", "Anna", std::nullopt, false},
        {"   ", "Anna", QStringLiteral("600"), false},
        // Digits (and "+") of the query inside the digits of the number.
        {"600-123", "Anna", QStringLiteral("+48 600 123 456"), true},
        {"+48 600", "Anna", QStringLiteral("+48 600 123 456"), true},
        {"Anna 1", "Bartek", QStringLiteral("+48 600 123 456"), true},
        {"Anna 7", "Bartek", QStringLiteral("+48 600 123 456"), false},
        {"48600", "Anna", QStringLiteral("+48 600 123 456"), true},
        {"+600", "Anna", QStringLiteral("+48 600 123 456"), false},
        // Without a number only the name counts.
        {"600", "Anna", std::nullopt, false},
        {"kasia", "Anna", QStringLiteral("600"), false},
    };
    for (const Case &c : cases) {
        // "600-123" shrinks to 600123, which lies inside 48600123456. The plus is kept, so "+600"
        // is not found in +48600123456. "kasia" leaves no digits at all, and that must not count
        // as a match, although an empty string is contained in any number.
        EXPECT_EQ(searchMatches(QString::fromUtf8(c.query), QString::fromUtf8(c.text), c.number),
                  c.matches)
            << c.query << " in " << c.text;
    }
}

TEST(Matching, HighlightCutsTheUnfoldedTextAtTheFoldedMatch)
{
    struct Case
    {
        QString text;
        QString query;
        // The text before the match, the match and the text after it, in the original spelling.
        // Without a match the whole text is the first part.
        HighlightedText expected;
    } cases[] = {
        {QStringLiteral("Łukasz Żółw"),
         QStringLiteral("zolw"),
         {QStringLiteral("Łukasz "), QStringLiteral("Żółw"), QString()}},
        {QStringLiteral("Anna Kowalska"),
         QStringLiteral(" KOWAL "),
         {QStringLiteral("Anna "), QStringLiteral("Kowal"), QStringLiteral("ska")}},
        {QStringLiteral("Anna"), QStringLiteral("x"), {QStringLiteral("Anna"), {}, {}}},
        {QStringLiteral("Anna"), QStringLiteral("  "), {QStringLiteral("Anna"), {}, {}}},
        {QStringLiteral("😀 Ola"),
         QStringLiteral("ola"),
         {QStringLiteral("😀 "), QStringLiteral("Ola"), QString()}},
        // Lower-casing makes "İ" two units long: the line is shown without a highlight rather
        // than cut at an index of another text.
        {QStringLiteral("İzabela Ola"),
         QStringLiteral("ola"),
         {QStringLiteral("İzabela Ola"), {}, {}}},
        {QStringLiteral("Oİ"), QStringLiteral("i"), {QStringLiteral("Oİ"), {}, {}}},
    };
    // For " KOWAL " the trimmed, folded query is found at index 5 with length 5, which cuts "Anna
    // Kowalska" into "Anna ", "Kowal" and "ska". Indexes count UTF-16 units: the emoji takes two,
    // so "Ola" starts at 3.
    for (const Case &c : cases)
        EXPECT_EQ(highlightMatch(c.text, c.query), c.expected) << c.text.toStdString();
}

TEST(QuickSearchResults, ConversationsFirstFiveOfEachNeverTheUser)
{
    QList<Conversation> conversations;
    // The user stands first and matches "anna" too. If the entry were dropped only after the cut
    // to five, the people would end at Anna 4.
    QList<TeamMember> team{member("me", "Anna Self", "100", true)};
    // Seven of each kind is more than the limit of five, so the cut is visible in both halves.
    for (int i = 1; i <= 7; ++i) {
        conversations << conversation(QString::number(i), QStringLiteral("Anna group %1").arg(i));
        team << member(QString::number(i), QStringLiteral("Anna %1").arg(i),
                       QStringLiteral("60%1").arg(i));
    }
    const QStringList hits = names(desktopSearch(QStringLiteral("anna"), conversations, team));
    EXPECT_EQ(hits, (QStringList{"c:Anna group 1", "c:Anna group 2", "c:Anna group 3",
                                 "c:Anna group 4", "c:Anna group 5", "p:Anna 1", "p:Anna 2",
                                 "p:Anna 3", "p:Anna 4", "p:Anna 5"}));
}

TEST(QuickSearchResults, ConversationsAreNeverMatchedByNumber)
{
    const QList<Conversation> conversations{conversation("c1", "Sales 600")};
    const QList<TeamMember> team{member("s1", "Ola", "+48 600 100 200"),
                                 member("me", "Me", "600", true)};
    // The title does not contain "600 1", but the digits 6001 lie inside Ola's 48600100200.
    EXPECT_EQ(names(desktopSearch(QStringLiteral("600 1"), conversations, team)),
              QStringList{"p:Ola"});
    // The same query finds the conversation by its title and Ola by the digits 600. The user's
    // number is exactly 600 and is still left out.
    EXPECT_EQ(names(desktopSearch(QStringLiteral("sales 600"), conversations, team)),
              (QStringList{"c:Sales 600", "p:Ola"}));
    EXPECT_TRUE(desktopSearch(QStringLiteral(" "), conversations, team).isEmpty());
}

// Polish needs three plural forms where English has two: 1 wynik, 3 wyniki, 5 wyników.
TEST(QuickSearchResults, HeadingCountsInBothLanguages)
{
    const AppLocalizations &en = lookupAppLocalizations(u"en");
    const AppLocalizations &pl = lookupAppLocalizations(u"pl");
    EXPECT_EQ(en.desktopSearchResults(1), QStringLiteral("1 result"));
    EXPECT_EQ(en.desktopSearchResults(5), QStringLiteral("5 results"));
    EXPECT_EQ(pl.desktopSearchResults(1), QStringLiteral("1 wynik"));
    EXPECT_EQ(pl.desktopSearchResults(3), QStringLiteral("3 wyniki"));
    EXPECT_EQ(pl.desktopSearchResults(5), QStringLiteral("5 wyników"));
}
