/*
 * Translates mentions between the token form in a message text and the "@" labels people read.
 * renderMentionTokens() and decodeMentions() both go through replaceTokens(), which finds tokens
 * with mentionToken(); decodeMentions() also collects the mentions it met. encodeMentions() goes
 * the other way and needs such a list, because a label alone does not tell which id it stands for.
 */
#include "features/chat/conversation/mention_tokens.h"

#include "runtime/json/ordered_json.h"

#include <QRegularExpression>

#include <algorithm>
#include <functional>

namespace halvestra {

namespace {

// Must keep a form that mentionToken() matches, or an everyone mention written by encodeMentions()
// would not be recognised when the text is read.
const QString allToken = QStringLiteral("<@all>");

// The pointer leads into the given list and is valid only while that list lives unchanged; it is
// null when no actor has the id.
const ActorRef *actorWithId(const QList<ActorRef> &actors, QStringView id)
{
    const auto found =
        std::find_if(actors.begin(), actors.end(), [&](const ActorRef &a) { return a.id == id; });
    return found == actors.end() ? nullptr : &*found;
}

// Copies the text with every token match replaced by what `replace` makes of its id.
QString replaceTokens(const QString &text, const std::function<QString(QStringView id)> &replace)
{
    QString result;
    qsizetype copied = 0;
    auto matches = mentionToken().globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        result += QStringView(text).mid(copied, match.capturedStart() - copied);
        // The id is a view, not a copy, so the callback must not keep it beyond the call.
        result += replace(match.capturedView(1));
        copied = match.capturedEnd();
    }
    // Copies the rest after the last token, which is the whole text when there was none.
    result += QStringView(text).mid(copied);
    return result;
}

} // namespace

// The first capture group holds the bare id or "all"; replaceTokens() and mentionSpans() read it
// by that number.
const QRegularExpression &mentionToken()
{
    static const QRegularExpression pattern(
        QStringLiteral("<@([0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}|all)>"));
    return pattern;
}

QString renderMentionTokens(const QString &text, const QList<ActorRef> &mentions,
                            const QString &everyoneLabel)
{
    return replaceTokens(text, [&](QStringView id) -> QString {
        if (id == u"all")
            return QStringLiteral("@") + everyoneLabel;
        const ActorRef *actor = actorWithId(mentions, id);
        return QStringLiteral("@") + (actor ? actor->displayName : QString());
    });
}

// The actor's id goes into the token unchanged, so mentionToken() finds it again only if the id
// has the form its pattern asks for.
ComposerMention ComposerMention::person(const ActorRef &actor)
{
    return {QStringLiteral("@") + actor.displayName,
            QStringLiteral("<@") + actor.id + QStringLiteral(">")};
}

ComposerMention ComposerMention::everyone(const QString &word)
{
    return {QStringLiteral("@") + word, allToken};
}

OrderedJsonObject ComposerMention::toJson() const
{
    OrderedJsonObject json;
    json.insert(QStringLiteral("label"), label);
    json.insert(QStringLiteral("token"), token);
    return json;
}

QString encodeMentions(const QString &text, const QList<ComposerMention> &mentions)
{
    QList<ComposerMention> longestFirst = mentions;
    // With "@Ann" and "@Anna" chosen, the text "@Anna" must meet the longer label first; otherwise
    // it would become Ann's token followed by "a". The stable sort keeps labels of equal length in
    // the order given.
    std::stable_sort(longestFirst.begin(), longestFirst.end(),
                     [](const ComposerMention &a, const ComposerMention &b) {
                         return a.label.size() > b.label.size();
                     });
    // An empty label would match at every position and advance by 0, so the loop below would never
    // end.
    longestFirst.removeIf([](const ComposerMention &m) { return m.label.isEmpty(); });
    // One pass from left to right, so a token already written is never searched again (a short
    // label such as "@a" would otherwise cut into "<@a1b2...>").
    QString result;
    result.reserve(text.size());
    for (qsizetype at = 0; at < text.size();) {
        const auto hit =
            std::find_if(longestFirst.begin(), longestFirst.end(), [&](const ComposerMention &m) {
                return QStringView(text).mid(at).startsWith(m.label);
            });
        if (hit == longestFirst.end()) {
            result += text.at(at++);
            continue;
        }
        result += hit->token;
        at += hit->label.size();
    }
    return result;
}

DecodedMentions decodeMentions(const QString &text, const QList<ActorRef> &mentioned,
                               const QString &everyoneWord)
{
    DecodedMentions decoded;
    decoded.text = replaceTokens(text, [&](QStringView id) {
        std::optional<ComposerMention> mention;
        if (id == u"all") {
            mention = ComposerMention::everyone(everyoneWord);
        } else if (const ActorRef *actor = actorWithId(mentioned, id)) {
            mention = ComposerMention::person(*actor);
        }
        // An id that no given actor has leaves a bare "@" in the text and adds nothing to the
        // mentions.
        if (!mention)
            return QStringLiteral("@");
        // Equality looks at the token, so a person mentioned twice is listed once, while two
        // people with the same name are both kept.
        if (!decoded.mentions.contains(*mention))
            decoded.mentions.append(*mention);
        return mention->label;
    });
    return decoded;
}

} // namespace halvestra
