/*
 * Folds runs of chat events into a ChatBatch built from a starting state and the user's id. add()
 * says whether it took an event, and its second argument tells live events from caught-up ones.
 * Taken events build on one another, and the result is read as a new state from appliedTo(), as
 * rows to store from cacheWrite() and as announcements(). A refused event leaves the batch as it
 * was.
 */
#include "features/chat/sync/chat_batch.h"
#include "features/chat/sync/chat_event.h"

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

const QString me = QStringLiteral("me");
const QString anna = QStringLiteral("anna");

Conversation conversationOf(const QString &id, qint64 lastSeq, qint64 updatedMicros)
{
    Conversation conversation;
    conversation.id = id;
    conversation.lastSeq = lastSeq;
    conversation.updatedAt = ChatTime::fromMicros(updatedMicros);
    return conversation;
}

// Id, text and time all follow from the number: 3 gives "m3", "text 3" and 1003 microseconds.
// These times lie after the 500 and 400 of twoConversations(), so a new message also makes its
// conversation newer.
Message messageIn(const QString &conversationId, qint64 seq, const QString &author)
{
    Message message;
    message.id = QStringLiteral("m%1").arg(seq);
    message.conversationId = conversationId;
    message.seq = seq;
    message.author.id = author;
    message.author.displayName = author;
    message.text = QStringLiteral("text %1").arg(seq);
    message.createdAt = ChatTime::fromMicros(1000 + seq);
    return message;
}

ChatEvent created(const Message &message)
{
    ChatEvent event;
    event.seq = message.seq;
    event.type = ChatEventType::messageCreated;
    event.conversationId = message.conversationId;
    event.message = message;
    return event;
}

// Two conversations, x newer than y, and one unsent message of the user in y.
ChatState twoConversations()
{
    ChatState state;
    // With y at 2, message 1 in y counts as older, while numbers from 3 up are new in both
    // conversations.
    state.conversations = {conversationOf(QStringLiteral("x"), 1, 500),
                           conversationOf(QStringLiteral("y"), 2, 400)};
    OutboxEntry queued;
    queued.clientMessageId = QStringLiteral("c1");
    queued.conversationId = QStringLiteral("y");
    state.outbox = {queued};
    return state;
}

} // namespace

TEST(ChatBatch, ARunOfMessagesChangesEachConversationOnceAndKeepsTheOrderOfArrival)
{
    const ChatState before = twoConversations();
    ChatBatch batch(before, me);
    Message own = messageIn(QStringLiteral("y"), 4, me);
    // The same client id as the queued entry: this match is what takes the entry out of the
    // outbox, in the state and in the cache write.
    own.clientMessageId = QStringLiteral("c1");
    Message reply = messageIn(QStringLiteral("x"), 6, anna);
    reply.threadRootId = QStringLiteral("m3");
    for (const Message &message : {messageIn(QStringLiteral("x"), 3, anna), own,
                                   messageIn(QStringLiteral("y"), 5, anna), reply}) {
        ASSERT_TRUE(batch.add(created(message), true));
    }
    EXPECT_EQ(batch.lastSeq(), 6);

    const ChatState after = batch.appliedTo(before);
    ASSERT_EQ(after.conversations.size(), 2);
    // The reply shown only in its thread still moves x's update time: x comes first.
    EXPECT_EQ(after.conversations.at(0).id, QStringLiteral("x"));
    const Conversation x = *after.byId(QStringLiteral("x"));
    const Conversation y = *after.byId(QStringLiteral("y"));
    // The thread reply moves the last number to 6, although the preview below stays with message
    // 3.
    EXPECT_EQ(x.lastSeq, 6);
    EXPECT_EQ(x.unread, 1); // the reply shown only in its thread does not count
    EXPECT_EQ(x.lastMessage->preview, QStringLiteral("text 3"));
    EXPECT_EQ(y.lastSeq, 5);
    EXPECT_EQ(y.unread, 1); // the user's own message does not count
    EXPECT_TRUE(after.outbox.isEmpty());
    EXPECT_TRUE(after.loaded);

    const ChatCacheWrite write = batch.cacheWrite();
    // Four messages but two conversations: a conversation is written once, in its final form,
    // however many messages touched it.
    EXPECT_EQ(write.messages.size(), 4);
    EXPECT_EQ(write.conversations.size(), 2);
    EXPECT_EQ(write.removedOutbox, QStringList{QStringLiteral("c1")});

    // Notices: live messages of others shown in the conversation, each with its conversation as
    // that message left it.
    QStringList noticed;
    for (const ChatBatch::Announcement &announcement : batch.announcements()) {
        if (announcement.notice)
            noticed.append(announcement.message.id + u'@' +
                           QString::number(announcement.notice->unread));
    }
    // m5 carries 1 because the user's own message 4 before it added nothing to y's unread count.
    EXPECT_EQ(noticed, (QStringList{QStringLiteral("m3@1"), QStringLiteral("m5@1")}));
    EXPECT_EQ(batch.announcements().size(), 4);
}

// Refuses three kinds: a message for a conversation the state does not hold, the leaving of a
// conversation, and a settings change.
TEST(ChatBatch, EventsThatNeedAStepOfTheirOwnAreLeftUntaken)
{
    ChatBatch batch(twoConversations(), me);
    EXPECT_FALSE(batch.add(created(messageIn(QStringLiteral("elsewhere"), 3, anna)), true));
    ChatEvent left;
    left.seq = 4;
    left.type = ChatEventType::conversationLeft;
    left.conversationId = QStringLiteral("x");
    EXPECT_FALSE(batch.add(left, true));
    ChatEvent settings;
    settings.seq = 5;
    settings.type = ChatEventType::settingsUpdated;
    EXPECT_FALSE(batch.add(settings, true));
    EXPECT_TRUE(batch.isEmpty());
    // The number is optional and stays unset until an event is taken, so a refused event is never
    // counted as applied.
    EXPECT_FALSE(batch.lastSeq());

    // An event without anything to apply is still taken: its number counts as applied.
    ChatEvent unknown;
    unknown.seq = 6;
    EXPECT_TRUE(batch.add(unknown, true));
    EXPECT_EQ(batch.lastSeq(), 6);
    EXPECT_EQ(batch.appliedTo(twoConversations()), twoConversations());
}

// Being caught up suppresses the notice only; the message in x still counts as unread.
TEST(ChatBatch, CaughtUpMessagesRaiseNoNoticeAndOlderOnesLeaveTheConversation)
{
    ChatBatch batch(twoConversations(), me);
    ASSERT_TRUE(batch.add(created(messageIn(QStringLiteral("x"), 3, anna)), false));
    ASSERT_TRUE(batch.add(created(messageIn(QStringLiteral("y"), 1, anna)), false)); // older
    for (const ChatBatch::Announcement &announcement : batch.announcements())
        EXPECT_FALSE(announcement.notice);
    const ChatState after = batch.appliedTo(twoConversations());
    EXPECT_EQ(after.byId(QStringLiteral("x"))->unread, 1);
    // Compares the whole conversation, so the update time must not move either, although message 1
    // carries a later time than y.
    EXPECT_EQ(*after.byId(QStringLiteral("y")), twoConversations().conversations.at(1));
}

// Messages 3 and 4 make two unread, the edit then replaces the preview taken from 4, and the read
// mark up to 4 brings the count to 0. Each step relies on the one before it.
TEST(ChatBatch, ReadMarksAndEditsFollowTheChangesBeforeThemInTheSameBatch)
{
    ChatBatch batch(twoConversations(), me);
    ASSERT_TRUE(batch.add(created(messageIn(QStringLiteral("x"), 3, anna)), true));
    ASSERT_TRUE(batch.add(created(messageIn(QStringLiteral("x"), 4, anna)), true));
    Message edited = messageIn(QStringLiteral("x"), 4, anna);
    edited.text = QStringLiteral("changed");
    edited.editedAt = ChatTime::fromMicros(9000);
    ChatEvent edit;
    edit.seq = 5;
    edit.type = ChatEventType::messageUpdated;
    // The event's own conversation id is left unset here; the message carries it.
    edit.message = edited;
    ASSERT_TRUE(batch.add(edit, true));
    ChatEvent read;
    read.seq = 6;
    read.type = ChatEventType::readUpdated;
    read.conversationId = QStringLiteral("x");
    // The reader is the user, so this moves the user's own read mark and clears the unread count.
    read.actorId = me;
    read.readUpTo = 4;
    ASSERT_TRUE(batch.add(read, true));

    const Conversation x = *batch.appliedTo(twoConversations()).byId(QStringLiteral("x"));
    EXPECT_EQ(x.lastMessage->preview, QStringLiteral("changed"));
    EXPECT_EQ(x.lastReadSeq, 4);
    EXPECT_EQ(x.unread, 0);
    // Two created messages and one edit: the edited version is a third entry after the first
    // version of message 4, so the order of the writes matters.
    EXPECT_EQ(batch.cacheWrite().messages.size(), 3);
    EXPECT_EQ(batch.cacheWrite().conversations.size(), 1);
}
