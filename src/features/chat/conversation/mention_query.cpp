/*
 * Finds the mention being typed in a composer text, builds the picker rows for a query and cuts a
 * message text into spans for display. mentionCandidates() tests names and the everyone word alike
 * through mentionMatches(). mentionSpans() works apart from these and leaves it to mentionToken()
 * what counts as a mention. Nothing is kept between calls except the compiled patterns.
 */
#include "features/chat/conversation/mention_query.h"

#include "features/chat/conversation/mention_tokens.h"
#include "runtime/text/search_folding.h"

#include <QRegularExpression>

#include <algorithm>

namespace halvestra {

std::optional<MentionQuery> mentionQueryAt(const QString &text, qsizetype cursor)
{
    if (cursor < 0 || cursor > text.size())
        return std::nullopt;
    // \z, not $: a query never runs on past a line break at the end.
    static const QRegularExpression typing(QStringLiteral("(?:^|\\s)@([^\\s@]*)\\z"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    // Only the text left of the cursor is searched, so what follows the cursor never becomes part
    // of the query.
    const QRegularExpressionMatch match = typing.match(text.left(cursor));
    if (!match.hasMatch())
        return std::nullopt;
    const QString query = match.captured(1);
    // For "hi @an" with the cursor at 6 the query is "an", and 6 - 2 - 1 = 3 is the index of the
    // "@".
    return MentionQuery{query, cursor - query.size() - 1};
}

bool mentionMatches(const QString &name, const QString &query)
{
    const QString folded = foldForSearch(query);
    // Checked after folding, so a query of which folding leaves nothing also matches.
    if (folded.isEmpty())
        return true;
    static const QRegularExpression blanks(QStringLiteral("\\s+"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    // The query is compared with the start of each word: "be" finds "anna berg", "erg" does not.
    const QStringList words = foldForSearch(name).split(blanks);
    return std::any_of(words.begin(), words.end(),
                       [&](const QString &word) { return word.startsWith(folded); });
}

MentionCandidates mentionCandidates(const QList<ConversationMember> &members, const QString &query,
                                    const std::optional<QString> &selfId,
                                    const QString &everyoneWord)
{
    MentionCandidates candidates;
    for (const ConversationMember &member : members) {
        // Without a selfId the comparison is false for each member, so nobody is left out as the
        // user.
        if (member.id == selfId || !mentionMatches(member.displayName, query))
            continue;
        candidates.members.append({member, member.state != ActorState::departed});
    }
    candidates.everyone = mentionMatches(everyoneWord, query);
    // Counted from the whole member list, not from the rows that match. Five members give 4, and
    // an empty list gives 0 instead of -1.
    candidates.everyoneCount = std::max<qsizetype>(0, members.size() - 1);
    return candidates;
}

QList<MentionSpan> mentionSpans(const QString &text, const std::optional<QString> &selfId,
                                const QList<ActorRef> &persons, const QString &everyoneWord,
                                bool own)
{
    QList<MentionSpan> spans;
    qsizetype plainFrom = 0;
    auto matches = mentionToken().globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        // Skipped when two tokens touch or the text starts with one, so no empty plain span
        // arises.
        if (match.capturedStart() > plainFrom)
            spans.append({text.mid(plainFrom, match.capturedStart() - plainFrom)});
        plainFrom = match.capturedEnd();
        const QString id = match.captured(1);
        MentionSpan mention;
        if (id == QLatin1String("all")) {
            mention = {QStringLiteral("@") + everyoneWord, MentionSpanKind::everyone};
        } else {
            const auto person = std::find_if(persons.begin(), persons.end(),
                                             [&](const ActorRef &actor) { return actor.id == id; });
            const QString name = person == persons.end() ? QString() : person->displayName;
            mention = {QStringLiteral("@") + name,
                       id == selfId ? MentionSpanKind::user : MentionSpanKind::other};
        }
        // Comes last because it overrides the kind chosen above, also for everyone; the span's
        // text stays the same.
        if (own)
            mention.kind = MentionSpanKind::own;
        spans.append(mention);
    }
    if (plainFrom < text.size())
        spans.append({text.mid(plainFrom)});
    return spans;
}

} // namespace halvestra
