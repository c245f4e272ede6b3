/*
 * Merges message lists by id into sequence order and filters out replies that show only in their
 * thread.
 */
#include "features/chat/message_list.h"

#include <QHash>

#include <algorithm>

namespace halvestra {

QList<Message> mergeMessages(const QList<Message> &listed, const QList<Message> &incoming)
{
    QHash<QString, qsizetype> at;
    QList<Message> merged;
    merged.reserve(listed.size() + incoming.size());
    // `listed` goes first so that an incoming message replaces the one with its id: a, b merged
    // with an edited b and c gives a, edited b, c.
    for (const QList<Message> *part : {&listed, &incoming}) {
        for (const Message &message : *part) {
            const auto found = at.constFind(message.id);
            if (found != at.constEnd()) {
                merged[*found] = message;
                continue;
            }
            at.insert(message.id, merged.size());
            merged.append(message);
        }
    }
    // Needed because older pages may come in as `incoming`; equal numbers keep their merged order.
    std::stable_sort(merged.begin(), merged.end(),
                     [](const Message &a, const Message &b) { return a.seq < b.seq; });
    return merged;
}

QList<Message> visibleInConversation(const QList<Message> &messages)
{
    QList<Message> visible;
    std::copy_if(messages.begin(), messages.end(), std::back_inserter(visible),
                 [](const Message &message) { return message.visibleInConversation(); });
    return visible;
}

} // namespace halvestra
