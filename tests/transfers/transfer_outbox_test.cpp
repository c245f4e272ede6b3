/*
 * Sends chat messages whose files go through the real transfer queue, and checks what holds a
 * message back, what fails it and what discarding it takes along. attached() queues the upload and
 * ties it to an attachment by the transfer's id; send() then hands that attachment to the outbox,
 * which lets the message go only once the upload has made its node. Most tests stop the upload at
 * a chosen chunk through holdChunk, so that they can act while it is surely running. What arrived
 * is read from the fake PBX with textsAt(), what still waits from the controller's outbox with
 * entry().
 */
#include "transfer_fixture.h"

#include "features/chat/chat_controller.h"
#include "features/chat/outbox/chat_outbox.h"

#include "support/run_sync.h"
#include "support/wait_until.h"

#include <QFile>
#include <QJsonArray>

using namespace halvestra;
using namespace std::chrono_literals;

namespace {

// The chat's outbox over the real transfer queue: a message with a file waits for its upload to
// the fake PBX, and only its own conversation waits with it.
class OutboxUploadTest : public TransferTest
{
protected:
    // The people and conversations exist on the PBX before start() signs in, so the app finds them
    // from its first sync on.
    OutboxUploadTest()
    {
        const QString anna = chat.chat.addPerson(QStringLiteral("Anna"), QStringLiteral("102"));
        const QString ben = chat.chat.addPerson(QStringLiteral("Ben"), QStringLiteral("103"));
        x = chat.chat.addConversation(QStringLiteral("direct"), {anna});
        y = chat.chat.addConversation(QStringLiteral("direct"), {ben});
    }

    ChatController *controller() { return c().read(chatControllerProvider); }
    // Queues the file as an attachment and names its transfer, as the composer does.
    OutboxAttachment attached(const PickedFile &file)
    {
        // Returns once the upload is queued, not when it is finished, so the message can overtake
        // its file.
        const Transfer t = upload(file, true);
        OutboxAttachment attachment;
        attachment.transferId = t.id;
        attachment.name = file.name;
        attachment.sizeBytes = file.sizeBytes;
        attachment.mime = file.mime;
        return attachment;
    }
    QString send(const QString &conversationId, const QString &text,
                 QList<OutboxAttachment> attachments = {})
    {
        OutgoingContent content;
        content.text = text;
        runSync(controller()->outbox().send(conversationId, attachments, content));
        // The entry is looked up by its text, so texts within a test have to differ. A message
        // that has already left the outbox gives an empty id.
        const auto queued = entry(text);
        return queued ? queued->clientMessageId : QString();
    }
    std::optional<OutboxEntry> entry(const QString &text)
    {
        for (const OutboxEntry &queued : controller()->state().outbox) {
            if (queued.text == text)
                return queued;
        }
        return std::nullopt;
    }
    QStringList textsAt(const QString &conversationId) const
    {
        QStringList texts;
        for (const QJsonObject &message : chat.chat.messagesOf(conversationId))
            texts << message.value(QStringLiteral("text")).toString();
        return texts;
    }
    // The message has to exist at that index. One without attachments gives an empty string, which
    // the tests check for.
    QString attachedNodeOf(const QString &conversationId, int at)
    {
        return chat.chat.messagesOf(conversationId)
            .at(at)
            .value("attachments")
            .toArray()
            .first()
            .toObject()
            .value("id")
            .toString();
    }

    QString x;
    QString y;
};

} // namespace

TEST_F(OutboxUploadTest, AMessageWaitsForItsUploadAndOnlyItsConversationWaitsWithIt)
{
    start();
    // The 25 bytes make chunks of 10, 10 and 5. The PBX holds its answer to the middle one, so the
    // upload is neither untouched nor finished while the messages are sent.
    files.holdChunk = 1;
    const OutboxAttachment file = attached(picked("plan.pdf", 25));
    send(x, QStringLiteral("A"), {file});
    send(x, QStringLiteral("B"));
    send(y, QStringLiteral("C"));
    // C arriving while A's upload is stuck shows that one conversation does not block another.
    ASSERT_TRUE(waitUntil([&] { return textsAt(y) == QStringList{QStringLiteral("C")}; }));
    ASSERT_TRUE(waitUntil([&] { return app.pbx.server().heldCount() == 1; }));
    // B has no file of its own, but it was written after A and must not pass it.
    EXPECT_TRUE(textsAt(x).isEmpty());

    // Cleared before the held request is let go, or the repeated chunk would be held again.
    // Closing the connection without an answer leaves the upload to be tried again, and the pulse
    // brings that on without any move of the clock.
    files.holdChunk.reset();
    app.pbx.server().releaseHeld(HttpResponse::ofMode(HttpResponse::Mode::close));
    pulse();
    ASSERT_TRUE(waitUntil(
        [&] {
            return textsAt(x) == QStringList{QStringLiteral("A"), QStringLiteral("B")} &&
                   controller()->state().outbox.isEmpty();
        },
        20s));
    // The message carries the node the upload made, and the finished attachment leaves the queue.
    const QString node = attachedNodeOf(x, 0);
    EXPECT_FALSE(node.isEmpty());
    EXPECT_EQ(files.contentOf(node).size(), 25);
    EXPECT_TRUE(waitUntil([&] { return !byId(*file.transferId).has_value(); }));
    EXPECT_TRUE(waitUntil([&] { return storedIds().isEmpty() && uploadCopies().isEmpty(); }));
}

TEST_F(OutboxUploadTest, AVanishedCopyFailsTheMessageAsMissing)
{
    start();
    files.holdChunk = 0;
    const OutboxAttachment file = attached(picked("gone.pdf", 25));
    // Waiting for the held request makes sure that chunk 0 was read before the copy is removed;
    // the failure then comes from a later read.
    ASSERT_TRUE(waitUntil([&] { return app.pbx.server().heldCount() == 1; }));
    send(x, QStringLiteral("A"), {file});
    // The copy goes while the first chunk is out; the next chunk finds nothing to read, which
    // fails the upload for good rather than waiting for the network.
    ASSERT_TRUE(QFile::remove(*byId(*file.transferId)->localPath));
    files.holdChunk.reset();
    app.pbx.server().releaseHeld(HttpResponse::ofMode(HttpResponse::Mode::close));
    pulse();
    ASSERT_TRUE(waitUntil(
        [&] { return entry(QStringLiteral("A")) && entry(QStringLiteral("A"))->failed; }, 20s));
    EXPECT_EQ(entry(QStringLiteral("A"))->failureCode, u"CLIENT_FILE_MISSING");
    EXPECT_TRUE(textsAt(x).isEmpty());
}

TEST_F(OutboxUploadTest, ARefusedUploadFailsTheMessageAndRetrySendsBoth)
{
    start();
    // Set before the file is queued, because the upload may be created as soon as it is. It covers
    // one request, which leaves the retry free to succeed.
    files.failWith(
        FakePbxFiles::Route::createUpload,
        HttpResponse::error(413, QStringLiteral("FILES_QUOTA_EXCEEDED"), QStringLiteral("Full.")),
        1);
    const OutboxAttachment file = attached(picked("big.pdf", 25));
    const QString id = send(x, QStringLiteral("A"), {file});
    ASSERT_TRUE(waitUntil([&] { return entry(QStringLiteral("A"))->failed; }, 20s));
    EXPECT_EQ(entry(QStringLiteral("A"))->failureCode, u"FILES_QUOTA_EXCEEDED");
    // Message and transfer fail together, so the retry has to bring back both.
    EXPECT_EQ(byId(*file.transferId)->status, FileTransferStatus::failed);

    // Only the message is named here; its refused upload has to start again through it.
    runSync(controller()->outbox().retry(id));
    ASSERT_TRUE(waitUntil(
        [&] {
            return textsAt(x) == QStringList{QStringLiteral("A")} &&
                   controller()->state().outbox.isEmpty();
        },
        20s));
    EXPECT_FALSE(attachedNodeOf(x, 0).isEmpty());
}

TEST_F(OutboxUploadTest, DiscardCancelsTheRunningUploadEverywhere)
{
    start();
    files.holdChunk = 1;
    const OutboxAttachment file = attached(picked("draft.pdf", 25));
    const QString id = send(x, QStringLiteral("A"), {file});
    ASSERT_TRUE(waitUntil([&] { return app.pbx.server().heldCount() == 1; }));
    runSync(controller()->outbox().discard(id));
    // The entry is gone as soon as discard() has returned, while the transfer, the server's upload
    // and the stored row and copy may take longer and are waited for.
    EXPECT_TRUE(controller()->state().outbox.isEmpty());
    EXPECT_TRUE(waitUntil([&] { return !byId(*file.transferId).has_value(); }));
    // The server upload is cancelled with it, and nothing is left to resume.
    EXPECT_TRUE(waitUntil([&] { return files.uploads.isEmpty(); }));
    EXPECT_TRUE(waitUntil([&] { return storedIds().isEmpty() && uploadCopies().isEmpty(); }));
    // Letting the held chunk go and reporting the network gives a leftover upload its chance to
    // resume. Without these steps the two checks below would pass merely because nothing could
    // move.
    files.holdChunk.reset();
    app.pbx.server().releaseHeld(HttpResponse::ofMode(HttpResponse::Mode::close));
    pulse();
    QCoreApplication::processEvents();
    EXPECT_TRUE(textsAt(x).isEmpty());
    EXPECT_TRUE(files.nodes.isEmpty());
}
