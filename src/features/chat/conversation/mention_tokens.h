#pragma once

#include "features/chat/actor_ref.h"

#include <QList>
#include <QString>

class QRegularExpression;

namespace halvestra {

class OrderedJsonObject;

// A mention in a message text: "<@" and an actor id in lower-case 8-4-4-4-12 hexadecimal, or
// the word all, and ">". Case-sensitive.
const QRegularExpression &mentionToken();

// Every token replaced by "@" and a name: the everyone label for all, the display name of the
// first actor in `mentions` with the id, or nothing for an id no actor has.
QString renderMentionTokens(const QString &text, const QList<ActorRef> &mentions,
                            const QString &everyoneLabel);

// A mention chosen in the composer: the label the user sees and the token that is sent.
struct ComposerMention
{
    QString label;
    QString token;

    static ComposerMention person(const ActorRef &actor);
    // The everyone word is the interface language's.
    static ComposerMention everyone(const QString &word);
    OrderedJsonObject toJson() const;
    // Only the token counts.
    bool operator==(const ComposerMention &other) const { return token == other.token; }
};

// Every occurrence of a mention's label, also inside a longer word, replaced by its token; longer
// labels first, so one that begins another does not split it.
QString encodeMentions(const QString &text, const QList<ComposerMention> &mentions);

struct DecodedMentions
{
    QString text;
    // Each mention once, in the order of first appearance.
    QList<ComposerMention> mentions;
};

// The tokens of a stored text turned back into labels, for editing.
DecodedMentions decodeMentions(const QString &text, const QList<ActorRef> &mentioned,
                               const QString &everyoneWord);

} // namespace halvestra
