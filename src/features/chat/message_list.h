#pragma once

#include "features/chat/message.h"

#include <QList>

namespace halvestra {

// One entry per message id, a copy from `incoming` replacing a listed one, ascending by seq.
QList<Message> mergeMessages(const QList<Message> &listed, const QList<Message> &incoming);

// The messages of the list that are shown in the conversation itself.
QList<Message> visibleInConversation(const QList<Message> &messages);

} // namespace halvestra
