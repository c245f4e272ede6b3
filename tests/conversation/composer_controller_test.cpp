/*
 * Exercises the message composer from typing to sending: drafts, mentions, attachments, edits,
 * voice notes and the recovery of a message the outbox refuses. The tests obtain a
 * ComposerController by key, drive it through its public methods, and then compare its state with
 * the draft row and the outbox in the local store. Time comes from the fixture's clock, so the
 * delayed saving of text is stepped by hand, while reads that finish later are awaited by running
 * the event loop. Tests that send or save an edit first call signedIn and then chatController.
 */
#include "conversation_fixture.h"

#include "features/chat/conversation.h"
#include "features/chat/conversation/composer_controller.h"
#include "features/chat/outbox/outbox_not_saved_exception.h"
#include "features/chat/store/collab_store.h"
#include "features/chat/voice/recorded_voice.h"
#include "features/files/file_records.h"

#include "support/run_sync.h"
#include "support/wait_until.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

// A node of the shared store as the composer attaches it: only these fields are shown.
FileNode fileNode(const QString &id, const QString &name,
                  std::optional<qint64> sizeBytes = std::nullopt,
                  std::optional<QString> mime = std::nullopt)
{
    FileNode node;
    node.id = id;
    node.name = name;
    node.sizeBytes = sizeBytes;
    node.mime = std::move(mime);
    return node;
}

// Adds shortcuts to the conversation fixture for reaching a composer and looking directly into the
// store behind it. Store calls go through runSync, so a helper returns only when its read or write
// has finished.
class ComposerControllerTest : public ConversationFixture
{
protected:
    // Reads the provider for this key. Repeated reads in one session give the same controller, so
    // a test may ask again instead of keeping the pointer.
    ComposerController *composer(const QString &key)
    {
        return app.container().read(composerProvider(key));
    }
    // Lets the queued work of the event loop run a few times without waiting for anything.
    void settle()
    {
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }
    // Reads the raw stored row, bypassing the controller. An empty optional means that no draft is
    // stored under the key, which is different from a stored draft with empty text.
    std::optional<QString> draft(const QString &key)
    {
        return runSync(store()->read(QStringLiteral("chat.draft.") + key));
    }
    // A missing draft or one that isn't a JSON object becomes an empty object, so looking up a key
    // in it finds nothing instead of failing.
    QJsonObject draftJson(const QString &key)
    {
        return QJsonDocument::fromJson(draft(key).value_or(QString()).toUtf8()).object();
    }
    // Writes under the same key prefix that draft() reads. A test calls this before it first asks
    // for the composer, so that the row is there when the composer loads its draft.
    void storeDraft(const QString &key, const QString &json)
    {
        runSync(store()->write(QStringLiteral("chat.draft.") + key, json));
    }
    // Takes the author of message 1, so mentions carry the same id and name as the fixture's own
    // messages.
    ActorRef annaActor() const { return Message::fromJson(pages->message(1)).author; }
    ComposerMention annaMention() const { return ComposerMention::person(annaActor()); }
    Conversation conversationX() const
    {
        Conversation conversation;
        conversation.id = x;
        conversation.spaceId = QStringLiteral("space-x");
        return conversation;
    }
    QList<OutboxEntry> outbox() { return runSync(store()->outbox()); }
};

TEST(ComposerKeyTest, AKeyNamesAConversationOrOneOfItsThreads)
{
    EXPECT_EQ(composerKey(QStringLiteral("c1")), QStringLiteral("c1"));
    // A thread key is the conversation id, "/thread/" and the id of the root message.
    // composerPlace() takes this apart again.
    EXPECT_EQ(composerKey(QStringLiteral("c1"), QStringLiteral("m9")),
              QStringLiteral("c1/thread/m9"));
    // With a repeated separator, the conversation is what precedes the first one and the root is
    // what follows the last: "c1/thread/a/thread/b" gives c1 and b, and the "a" is dropped.
    const struct
    {
        const char *key;
        ComposerPlace place;
    } cases[] = {
        {"c1", {QStringLiteral("c1"), std::nullopt}},
        {"c1/thread/m9", {QStringLiteral("c1"), QStringLiteral("m9")}},
        {"c1/thread/a/thread/b", {QStringLiteral("c1"), QStringLiteral("b")}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(composerPlace(QString::fromLatin1(c.key)), c.place) << c.key;
}

TEST_F(ComposerControllerTest, SendingQueuesTheEncodedTextAndDeletesTheDraft)
{
    signedIn();
    chatController();
    ComposerController *writing = composer(x);
    writing->setText(QStringLiteral("@Anna look, @everyone "));
    writing->addMention(annaMention());
    writing->addMention(ComposerMention::everyone(QStringLiteral("everyone")));
    // No clock step is needed here, because adding a mention stores the draft at once, unlike text
    // alone. The check also gives the later one weight: the draft existed before sending removed
    // it.
    ASSERT_TRUE(draft(x));

    runSync(writing->send());

    ASSERT_EQ(outbox().size(), 1);
    const OutboxEntry sent = outbox().first();
    EXPECT_EQ(sent.conversationId, x);
    EXPECT_EQ(sent.text, QStringLiteral("<@%1> look, <@all>").arg(anna));
    // Two mentions were added but one person is listed. The everyone mention travels only as
    // <@all> in the text, while Anna appears both as a token there and as an entry here.
    EXPECT_EQ(sent.mentions.size(), 1);
    EXPECT_EQ(sent.mentions.first().id, anna);
    EXPECT_EQ(sent.mentions.first().displayName, QStringLiteral("Anna"));
    EXPECT_EQ(sent.threadRootId, std::nullopt);
    EXPECT_EQ(writing->state(), ComposerState());
    EXPECT_EQ(draft(x), std::nullopt);
}

TEST_F(ComposerControllerTest, OnlyTheEveryoneMentionIsSentWithoutPeople)
{
    signedIn();
    chatController();
    ComposerController *writing = composer(x);
    writing->setText(QStringLiteral("@everyone"));
    writing->addMention(ComposerMention::everyone(QStringLiteral("everyone")));

    runSync(writing->send());

    ASSERT_EQ(outbox().size(), 1);
    EXPECT_EQ(outbox().first().text, QStringLiteral("<@all>"));
    EXPECT_TRUE(outbox().first().mentions.isEmpty());
}

TEST_F(ComposerControllerTest, BlanksAloneSendNothing)
{
    signedIn();
    chatController();
    ComposerController *writing = composer(x);
    writing->setText(QStringLiteral("  \n "));

    runSync(writing->send());

    EXPECT_TRUE(outbox().isEmpty());
    // Blank text is refused without being cleared, so the user's input stays exactly as typed.
    EXPECT_EQ(writing->state().text, QStringLiteral("  \n "));
}

TEST_F(ComposerControllerTest, AThreadComposerRepliesInItsThread)
{
    signedIn();
    chatController();
    ComposerController *writing = composer(composerKey(x, QStringLiteral("m9")));
    writing->setText(QStringLiteral("reply"));
    writing->setAlsoInConversation(true);

    runSync(writing->send());

    ASSERT_EQ(outbox().size(), 1);
    EXPECT_EQ(outbox().first().conversationId, x);
    EXPECT_EQ(outbox().first().threadRootId, QStringLiteral("m9"));
    EXPECT_TRUE(outbox().first().alsoInConversation);
    // The choice to post in the conversation as well outlives a successful send from a thread, so
    // it also applies to the next reply.
    EXPECT_TRUE(writing->state().alsoInConversation);
}

TEST_F(ComposerControllerTest, AnUnstoredMessageComesBackMergedWithWhatWasTypedMeanwhile)
{
    signedIn();
    chatController();
    // From here on the store turns down outbox rows, so send() fails after the composer has
    // already been emptied.
    refuseOutboxRows();
    ComposerController *writing = composer(x);
    writing->setText(QStringLiteral("a @Anna"));
    writing->addMention(annaMention());
    writing->attachNodes({fileNode(QStringLiteral("n1"), QStringLiteral("one.pdf"), 3,
                                   QStringLiteral("application/pdf"))});
    writing->setAlsoInConversation(true);
    // The user types while the outbox is being asked, as soon as the composer is emptied.
    bool typed = false;
    // Setting the text changes the state again and can re-enter this handler, so the flag is
    // raised before typing. The empty-text condition picks the moment when send() has cleared the
    // composer but has not yet failed.
    QObject::connect(writing, &ComposerController::stateChanged, writing, [&] {
        if (typed || !writing->state().text.isEmpty())
            return;
        typed = true;
        writing->setText(QStringLiteral("b"));
        writing->attachNodes({fileNode(QStringLiteral("n2"), QStringLiteral("two.pdf"))});
    });

    EXPECT_THROW(runSync(writing->send()), OutboxNotSavedException);

    ASSERT_TRUE(typed);
    const ComposerState &back = writing->state();
    // The returned message goes first and the newer text follows on its own line: "a @Anna" and
    // "b" become "a @Anna\nb". Attachments keep the same order, n1 before n2.
    EXPECT_EQ(back.text, QStringLiteral("a @Anna\nb"));
    ASSERT_EQ(back.attachments.size(), 2);
    EXPECT_EQ(back.attachments.at(0).nodeId, QStringLiteral("n1"));
    EXPECT_EQ(back.attachments.at(1).nodeId, QStringLiteral("n2"));
    EXPECT_EQ(back.mentions, QList<ComposerMention>{annaMention()});
    // In a merge the flag set before sending does not come back. When nothing was typed meanwhile,
    // the next test expects it restored with the rest.
    EXPECT_FALSE(back.alsoInConversation);
    EXPECT_EQ(draftJson(x).value(QStringLiteral("text")).toString(), QStringLiteral("a @Anna\nb"));
    EXPECT_TRUE(outbox().isEmpty());
}

TEST_F(ComposerControllerTest, AnUnstoredMessageComesBackWholeWhenNothingWasTyped)
{
    signedIn();
    chatController();
    refuseOutboxRows();
    ComposerController *writing = composer(x);
    writing->setText(QStringLiteral("@Anna hi"));
    writing->addMention(annaMention());
    writing->setAlsoInConversation(true);
    // A copy, not a reference, since the controller's state is emptied and refilled during the
    // send.
    const ComposerState before = writing->state();

    EXPECT_THROW(runSync(writing->send()), OutboxNotSavedException);

    EXPECT_EQ(writing->state(), before);
    // The label is checked separately so that the visible name is covered whatever the comparison
    // of states takes into account.
    EXPECT_EQ(writing->state().mentions.first().label, QStringLiteral("@Anna"));
    EXPECT_EQ(draftJson(x).value(QStringLiteral("text")).toString(), QStringLiteral("@Anna hi"));
}

TEST_F(ComposerControllerTest, ADraftSurvivesARestart)
{
    ComposerController *writing = composer(x);
    writing->setText(QStringLiteral("hello @Anna"));
    writing->addMention(annaMention());
    // Attaching stores the draft immediately, so the restart below needs no clock step to find the
    // text, mention and attachment.
    writing->attachNodes({fileNode(QStringLiteral("n1"), QStringLiteral("one.pdf"), 3,
                                   QStringLiteral("application/pdf"))});
    const ComposerState written = writing->state();

    app.restart();
    ComposerController *restored = composer(x);

    // The new controller starts empty and fills in once the stored draft has been read, so the
    // comparison has to wait for that.
    ASSERT_TRUE(waitUntil([&] { return !restored->state().isEmpty(); }));
    EXPECT_EQ(restored->state(), written);
    EXPECT_EQ(restored->state().mentions.first().label, QStringLiteral("@Anna"));
}

// Each change restarts the delay. "h" is typed at 0 ms and "he" at 399 ms; at 798 ms nothing is
// stored yet, and at 799 ms, 400 ms after the last change, "he" is.
TEST_F(ComposerControllerTest, TextIsSavedFourHundredMillisecondsAfterTheLastChange)
{
    signedIn();
    ComposerController *writing = composer(x);
    settle();
    writing->setText(QStringLiteral("h"));
    app.clock.advance(399ms);
    writing->setText(QStringLiteral("he"));
    app.clock.advance(399ms);
    EXPECT_EQ(draft(x), std::nullopt);

    app.clock.advance(1ms);
    // The comparison is exact: an empty attachments array is written, while a draft without
    // mentions has no mentions key.
    EXPECT_EQ(draftJson(x), (QJsonObject{{QStringLiteral("text"), QStringLiteral("he")},
                                         {QStringLiteral("attachments"), QJsonArray()}}));

    // One typing signal for the burst; blanks alone announce nothing.
    ASSERT_TRUE(waitUntil([&] { return chat.typingPosts.size() == 1; }));
    ComposerController *other = composer(y);
    settle();
    other->setText(QStringLiteral("   "));
    app.clock.advance(400ms);
    // Emptying the text deletes the stored draft after the same delay, and the blanks typed in the
    // other composer never became one. Neither adds a typing signal.
    writing->setText(QString());
    app.clock.advance(400ms);
    EXPECT_EQ(draft(x), std::nullopt);
    EXPECT_EQ(draft(y), std::nullopt);
    EXPECT_EQ(chat.typingPosts.size(), 1);
    EXPECT_EQ(chat.typingPosts.first().value(QStringLiteral("conversationId")).toString(), x);
}

// One unreadable draft. The name becomes part of the generated test's name, so it must consist of
// characters GoogleTest accepts there, such as plain letters and digits.
struct StoredDraft
{
    const char *name;
    const char *json;
};

class BrokenDraftTest :
    public ComposerControllerTest,
    public ::testing::WithParamInterface<StoredDraft>
{};

TEST_P(BrokenDraftTest, ADraftThatDoesNotReadIsDiscardedWhole)
{
    storeDraft(x, QString::fromUtf8(GetParam().json));
    ComposerController *writing = composer(x);
    settle();
    EXPECT_EQ(writing->state(), ComposerState());
}

// The first two drafts hold perfectly readable text, yet one incomplete mention or attachment
// discards that text too. The others fail earlier: text of the wrong type, input that isn't JSON,
// and JSON that isn't an object.
INSTANTIATE_TEST_SUITE_P(
    Drafts, BrokenDraftTest,
    ::testing::Values(
        StoredDraft{"mentionWithoutToken",
                    R"({"text":"hi @Anna","attachments":[],"mentions":[{"label":"@Anna"}]})"},
        StoredDraft{"attachmentWithoutMime",
                    R"({"text":"hi","attachments":[{"nodeId":"n1","name":"a","sizeBytes":1}]})"},
        StoredDraft{"textNotAString", R"({"text":5})"}, StoredDraft{"notJson", "hi"},
        StoredDraft{"array", "[]"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ComposerControllerTest, ADraftDoesNotOverwriteWhatWasTypedBeforeItWasRead)
{
    storeDraft(x, QStringLiteral(R"({"text":"old draft","attachments":[]})"));
    ComposerController *writing = composer(x);
    // Typed before the event loop has run, so the stored draft is still being read. When the read
    // completes, its result must give way to the newer text.
    writing->setText(QStringLiteral("typed"));
    settle();
    EXPECT_EQ(writing->state().text, QStringLiteral("typed"));

    // A draft that loads into an untouched composer is taken over. Its fractional size is accepted
    // and cut to a whole number, 1.9 to 1, instead of making the draft unreadable.
    storeDraft(y, QStringLiteral(R"({"text":"kept","attachments":[{"nodeId":"n1","name":"a",)"
                                 R"("sizeBytes":1.9,"mime":"text/plain"}]})"));
    ComposerController *fresh = composer(y);
    settle();
    EXPECT_EQ(fresh->state().text, QStringLiteral("kept"));
    ASSERT_EQ(fresh->state().attachments.size(), 1);
    EXPECT_EQ(fresh->state().attachments.first().sizeBytes, 1);
}

TEST_F(ComposerControllerTest, MentionsFollowTheirLabelsInTheText)
{
    ComposerController *writing = composer(x);
    settle();
    writing->setText(QStringLiteral("hi @Anna"));
    writing->addMention(annaMention());
    // Same token under another label: it counts as a duplicate and is not added.
    writing->addMention(ComposerMention{QStringLiteral("@Anka"), annaMention().token});
    EXPECT_EQ(writing->state().mentions.size(), 1);

    // Shortening "@Anna" to "@Ann" breaks the label, and the mention goes with it. Typing the
    // label again later does not bring it back; it has to be added anew.
    writing->setText(QStringLiteral("hi @Ann"));
    EXPECT_TRUE(writing->state().mentions.isEmpty());
    writing->setText(QStringLiteral("hi @Anna"));
    EXPECT_TRUE(writing->state().mentions.isEmpty());

    writing->addMention(annaMention());
    // Removal goes by token, so a different label still removes Anna's mention.
    writing->removeMention(ComposerMention{QStringLiteral("@whoever"), annaMention().token});
    EXPECT_TRUE(writing->state().mentions.isEmpty());
    EXPECT_FALSE(draftJson(x).contains(QStringLiteral("mentions")));
}

TEST_F(ComposerControllerTest, AnEditLeavesTheStoredDraftAlone)
{
    signedIn();
    chatController();
    ComposerController *writing = composer(x);
    settle();
    writing->setText(QStringLiteral("my draft"));
    writing->attachNodes({fileNode(QStringLiteral("n1"), QStringLiteral("one.pdf"))});
    const ComposerState drafted = writing->state();
    // Attaching the node has already stored the draft, text included. This raw string is the
    // reference for every later check that editing leaves the row untouched.
    const std::optional<QString> stored = draft(x);
    ASSERT_TRUE(stored);
    QJsonObject own = pages->message(3);
    // The message gets its encoded form, with tokens in the text and only the person in the
    // mentions list, so that startEdit() has to turn both tokens back into labels.
    own.insert(QStringLiteral("text"), QStringLiteral("<@%1> see <@all>").arg(anna));
    own.insert(QStringLiteral("mentions"), QJsonArray{chat.personById(anna)});
    const Message message = Message::fromJson(own);

    writing->startEdit(message, QStringLiteral("everyone"));
    EXPECT_EQ(writing->state().text, QStringLiteral("@Anna see @everyone"));
    // The everyone mention is rebuilt from <@all> in the text and the label passed in, since the
    // message's list names only Anna.
    EXPECT_EQ(writing->state().mentions,
              (QList<ComposerMention>{annaMention(),
                                      ComposerMention::everyone(QStringLiteral("everyone"))}));
    EXPECT_TRUE(writing->state().attachments.isEmpty());
    EXPECT_EQ(writing->state().editing, message);
    writing->setText(QStringLiteral("@Anna see @everyone!"));
    writing->removeMention(annaMention());
    // Well past the 400 ms after which a text change is normally saved, so a write caused by
    // editing would have shown up by now.
    app.clock.advance(1s);
    EXPECT_EQ(draft(x), stored);

    writing->cancelEdit();
    // Cancelling brings back the draft's text and attachments that the edit had displaced.
    EXPECT_EQ(writing->state(), drafted);
    EXPECT_EQ(draft(x), stored);

    // Saving an unchanged text asks nothing of the PBX and closes the edit.
    writing->startEdit(message, QStringLiteral("everyone"));
    runSync(writing->saveEdit());
    EXPECT_EQ(writing->state(), drafted);
    // A request to change the message would carry its id in the path, so no recorded request may
    // contain it.
    for (const HttpRequest &request : pbx.server().requests())
        EXPECT_FALSE(request.path.contains(message.id)) << qPrintable(request.path);
}

TEST_F(ComposerControllerTest, AnEditIsSavedOnThePbxAndAnEmptyOneWaits)
{
    signedIn();
    chatController();
    // The message is posted as the signed-in user and exists on the test PBX, so the saved edit
    // can be read back from there.
    const QJsonObject posted =
        chat.addMessage(x, chat.me.value(QStringLiteral("id")).toString(), QStringLiteral("old"));
    const Message message = Message::fromJson(posted);
    ComposerController *writing = composer(x);
    settle();
    writing->startEdit(message, QStringLiteral("everyone"));

    // Saving blanks neither fails nor closes the edit; the composer stays in editing mode until
    // there is text to save.
    writing->setText(QStringLiteral("  "));
    runSync(writing->saveEdit());
    EXPECT_TRUE(writing->state().editing);

    writing->setText(QStringLiteral("new"));
    runSync(writing->saveEdit());
    EXPECT_FALSE(writing->state().editing);
    EXPECT_EQ(chat.messagesOf(x).last().value(QStringLiteral("text")).toString(),
              QStringLiteral("new"));
}

TEST_F(ComposerControllerTest, AVoiceNoteIsUploadedUnderTheLocalTimeOfRecording)
{
    signedIn();
    chatController();
    *attachmentSpace = QStringLiteral("space-x");
    // The upload's name is built from this time: 2025-03-03 09:05:07 gives
    // nagranie-20250303-090507.m4a.
    app.clock.setNow(QDateTime(QDate(2025, 3, 3), QTime(9, 5, 7))); // local time
    ComposerController *writing = composer(composerKey(x, QStringLiteral("m9")));
    writing->setText(QStringLiteral("not part of it"));
    QTemporaryDir folder;
    const QString recording = folder.filePath(QStringLiteral("voice-1.m4a"));
    // The file must exist beforehand, or its absence after sending would prove nothing. It stays
    // empty; the 1234 bytes expected later come from the RecordedVoice value.
    QFile file(recording);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const RecordedVoice voice{recording, 1234, 5000, {10, 90}};
    const Conversation conversation = conversationX();

    EXPECT_TRUE(runSync(writing->sendVoice(voice, conversation)));
    // The transfer took its own copy: the recording is gone.
    EXPECT_FALSE(QFile::exists(recording));

    EXPECT_EQ(transfers()->uploaded, QStringList{QStringLiteral("nagranie-20250303-090507.m4a")});
    ASSERT_EQ(outbox().size(), 1);
    const OutboxEntry sent = outbox().first();
    // A voice note goes out without text even though the composer holds some, and that text
    // remains there for the next message.
    EXPECT_EQ(sent.text, std::nullopt);
    EXPECT_EQ(sent.threadRootId, QStringLiteral("m9"));
    EXPECT_EQ(sent.voice, voice.note());
    ASSERT_EQ(sent.attachments.size(), 1);
    EXPECT_EQ(sent.attachments.first().transferId, QStringLiteral("upload-1"));
    EXPECT_EQ(sent.attachments.first().name, QStringLiteral("nagranie-20250303-090507.m4a"));
    EXPECT_EQ(sent.attachments.first().sizeBytes, 1234);
    EXPECT_EQ(sent.attachments.first().mime, QStringLiteral("audio/mp4"));
    EXPECT_EQ(writing->state().text, QStringLiteral("not part of it"));
}

TEST_F(ComposerControllerTest, WithoutAnAttachmentSpaceNothingIsAttachedOrSent)
{
    signedIn();
    chatController();
    ComposerController *writing = composer(x);
    const PickedFile file{QStringLiteral("/tmp/a.pdf"), QStringLiteral("a.pdf"), 3,
                          QStringLiteral("application/pdf")};

    const QList<PickedFile> none;
    const QList<PickedFile> one{file};
    // An empty selection succeeds even without a space, since there is nothing to upload. One file
    // or a voice note needs a space and returns false.
    EXPECT_TRUE(runSync(writing->attachFiles(none, conversationX())));
    EXPECT_FALSE(runSync(writing->attachFiles(one, conversationX())));
    const RecordedVoice voice;
    EXPECT_FALSE(runSync(writing->sendVoice(voice, conversationX())));

    EXPECT_TRUE(writing->state().attachments.isEmpty());
    EXPECT_TRUE(transfers()->uploaded.isEmpty());
    EXPECT_TRUE(outbox().isEmpty());
}

TEST_F(ComposerControllerTest, AttachmentsAreAddedOnceAndRemovedWithTheirUploads)
{
    *attachmentSpace = QStringLiteral("space-x");
    ComposerController *writing = composer(x);
    settle();
    const QList<PickedFile> files{
        {QStringLiteral("/tmp/a.pdf"), QStringLiteral("a.pdf"), 3,
         QStringLiteral("application/pdf")},
        {QStringLiteral("/tmp/b.png"), QStringLiteral("b.png"), 4, QStringLiteral("image/png")}};
    EXPECT_TRUE(runSync(writing->attachFiles(files, conversationX())));
    writing->attachNodes({fileNode(QStringLiteral("n1"), QStringLiteral("one"))});
    // n1 is already attached, so its second copy is skipped despite the new name, while n2 from
    // the same call is still added.
    writing->attachNodes(
        {fileNode(QStringLiteral("n1"), QStringLiteral("one again")),
         fileNode(QStringLiteral("n2"), QStringLiteral("two"), 7, QStringLiteral("text/plain"))});

    const QList<ComposerAttachment> &attached = writing->state().attachments;
    ASSERT_EQ(attached.size(), 4);
    EXPECT_EQ(attached.at(0).transferId, QStringLiteral("upload-1"));
    EXPECT_EQ(attached.at(1).transferId, QStringLiteral("upload-2"));
    EXPECT_EQ(attached.at(1).mime, QStringLiteral("image/png"));
    EXPECT_EQ(attached.at(2).nodeId, QStringLiteral("n1"));
    // The node came without size or type, so the attachment falls back to 0 bytes and a generic
    // MIME type.
    EXPECT_EQ(attached.at(2).sizeBytes, 0);
    EXPECT_EQ(attached.at(2).mime, QStringLiteral("application/octet-stream"));
    EXPECT_EQ(attached.at(3).nodeId, QStringLiteral("n2"));
    EXPECT_EQ(draftJson(x).value(QStringLiteral("attachments")).toArray().size(), 4);

    writing->remove(attached.at(0));
    // Positions shift after the first removal: the list is now upload-2, n1, n2, so index 1 is n1.
    // A stored node has no transfer, so only upload-1 appears among the cancelled ones.
    writing->remove(writing->state().attachments.at(1)); // n1: nothing to cancel
    EXPECT_EQ(transfers()->cancelled, QStringList{QStringLiteral("upload-1")});
    ASSERT_EQ(writing->state().attachments.size(), 2);
    EXPECT_EQ(writing->state().attachments.at(0).transferId, QStringLiteral("upload-2"));
    EXPECT_EQ(writing->state().attachments.at(1).nodeId, QStringLiteral("n2"));
}

TEST_F(ComposerControllerTest, AComposerKeepsItsStateUntilTheSessionChanges)
{
    signedIn();
    ComposerController *writing = composer(x);
    writing->setText(QStringLiteral("kept"));
    // Lets the delayed save run, because the composer built for the next session can recover the
    // text only from the store.
    app.clock.advance(400ms);
    EXPECT_EQ(composer(x), writing);
    EXPECT_EQ(composer(x)->state().text, QStringLiteral("kept"));

    app.signIn(pbx.apiUrl(), QStringLiteral("another-token"));
    ComposerController *rebuilt = composer(x);
    EXPECT_NE(rebuilt, writing);
    // The rebuilt composer reads its draft after it is created, so the text arrives a little
    // later.
    ASSERT_TRUE(waitUntil([&] { return rebuilt->state().text == QStringLiteral("kept"); }));
}

} // namespace
