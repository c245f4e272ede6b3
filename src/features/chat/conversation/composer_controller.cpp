/*
 * Keeps the content of one writing place as controller state and mirrors it into the local cache
 * as a JSON draft. Outside an edit, text changes are saved through a timer, attachment and mention
 * changes at once. Sending empties the state, hands the content to the outbox and then clears the
 * stored draft. Editing a sent message borrows the same state while the earlier one waits in
 * m_stashed, so saving has to choose between the two. The member coroutines that use the
 * controller after a wait take an alive guard first and test it before they touch the controller
 * again.
 */
#include "features/chat/conversation/composer_controller.h"

#include "features/auth/collab_session.h"
#include "features/chat/chat_controller.h"
#include "features/chat/chat_sources.h"
#include "features/chat/chat_typing_controller.h"
#include "features/chat/conversation.h"
#include "features/chat/outbox/chat_outbox.h"
#include "features/chat/outbox/outbox_not_saved_exception.h"
#include "features/chat/store/collab_store.h"
#include "features/chat/voice/recorded_voice.h"
#include "features/files/attachment_space.h"
#include "features/files/file_records.h"
#include "features/files/transfer_controller.h"
#include "runtime/async/unawaited.h"
#include "runtime/clock/app_clock_provider.h"
#include "runtime/json/ordered_json.h"
#include "runtime/json/record_json.h"

#include <QFile>
#include <QJsonDocument>
#include <QPointer>

#include <algorithm>
#include <chrono>

namespace halvestra {

namespace {

using namespace std::chrono_literals;
using namespace recordjson;

const QString everyoneToken = QStringLiteral("<@all>");
const QString voiceMime = QStringLiteral("audio/mp4");
const QString unknownMime = QStringLiteral("application/octet-stream");

// The alsoInConversation and editing fields are not written, so a restored draft has neither.
// Without mentions their key is left out, which draftFrom reads back as an empty list.
QString draftJson(const ComposerState &draft)
{
    OrderedJsonObject json;
    json.insert(QStringLiteral("text"), draft.text);
    json.insert(QStringLiteral("attachments"), writtenList(draft.attachments));
    if (!draft.mentions.isEmpty())
        json.insert(QStringLiteral("mentions"), writtenList(draft.mentions));
    return QString::fromUtf8(json.toJson());
}

// Throws when the stored text is not a whole draft: a draft is restored whole or not at all.
ComposerState draftFrom(const QString &stored)
{
    const QJsonDocument document = QJsonDocument::fromJson(stored.toUtf8());
    // Text that does not parse and JSON that is no object both reach objectOf as a null value, so
    // they take the same path.
    const QJsonObject json =
        objectOf(document.isObject() ? QJsonValue(document.object()) : QJsonValue());
    ComposerState draft;
    draft.text = stringOr(json, "text", QString());
    draft.attachments = listOf(optionalArray(json, "attachments").value_or(QJsonArray()),
                               &ComposerAttachment::fromJson);
    draft.mentions = listOf(optionalArray(json, "mentions").value_or(QJsonArray()),
                            [](const QJsonObject &mention) {
                                return ComposerMention{requiredString(mention, "label"),
                                                       requiredString(mention, "token")};
                            });
    return draft;
}

// A chosen person as the outbox keeps it to show the pending text with names.
ActorRef mentionedActor(const ComposerMention &mention)
{
    ActorRef actor;
    // Cuts the two leading characters and the closing one: the token "<@u7>" has 5 characters, so
    // mid(2, 2) gives "u7". The label loses its first character, so "@Ada" becomes "Ada".
    actor.id = mention.token.mid(2, mention.token.size() - 3);
    actor.displayName = mention.label.mid(1);
    actor.kind = ActorKind::person;
    actor.state = ActorState::active;
    return actor;
}

// White space matters only for the test; the texts that stay are not trimmed.
QStringList nonBlank(const QStringList &texts)
{
    QStringList kept;
    for (const QString &text : texts) {
        if (!text.trimmed().isEmpty())
            kept.append(text);
    }
    return kept;
}

// What the user typed meanwhile follows what could not be sent, so nothing is lost.
ComposerState mergedBack(const ComposerState &unsent, const ComposerState &current)
{
    if (current.isEmpty())
        return unsent;
    ComposerState merged;
    // "Hi" and a later "there" become two lines. When only a file was added meanwhile, the blank
    // text is filtered out and no stray line break is left.
    merged.text = nonBlank({unsent.text, current.text}).join(QLatin1Char('\n'));
    merged.attachments = unsent.attachments + current.attachments;
    merged.mentions = unsent.mentions;
    for (const ComposerMention &mention : current.mentions) {
        if (!merged.mentions.contains(mention))
            merged.mentions.append(mention);
    }
    return merged;
}

// The parameters are taken by value so that the coroutine owns them, the cache included, while the
// write is suspended: save() starts it and does not wait. Callers pass no value for an empty or
// sent draft.
QCoro::Task<void> writeValue(std::shared_ptr<CollabStore> cache, QString key,
                             std::optional<QString> value)
{
    if (!cache)
        co_return;
    auto writing = cache->write(key, value);
    try {
        co_await std::move(writing);
    } catch (...) {
        // A draft that cannot be stored is only lost on a restart.
    }
}

} // namespace

ComposerController::ComposerController(ProviderContainer &container, QString key)
    : m_container(container)
    , m_key(std::move(key))
{
    // The whole key stays in use for the draft, while its two parts address the outbox and the
    // typing notice.
    const ComposerPlace place = composerPlace(m_key);
    m_conversationId = place.conversationId;
    m_threadRootId = place.threadRootId;
}

ComposerController::~ComposerController() = default;

void ComposerController::begin()
{
    // Queued, so the restore starts from the event loop, after the provider's builder that calls
    // begin() has returned. With this as the context object, the call is dropped if the controller
    // is destroyed first.
    QMetaObject::invokeMethod(
        this, [this] { unawaited(restore(), ignoreTaskError); }, Qt::QueuedConnection);
}

void ComposerController::end()
{
    m_draftTimer.cancel();
}

// The key carries the thread root, so a thread's draft is stored apart from its conversation's:
// "c1/thread/m5" gives "chat.draft.c1/thread/m5".
QString ComposerController::draftKey() const
{
    return QStringLiteral("chat.draft.") + m_key;
}

QCoro::Task<void> ComposerController::restore()
{
    const AliveGuard g = guard();
    const auto cache = collabStoreIn(m_container);
    if (!cache)
        co_return;
    std::optional<QString> stored;
    auto reading = cache->read(draftKey());
    try {
        stored = co_await std::move(reading);
    } catch (...) {
        // A failed read leaves the composer as it is, whether empty or already typed in.
        co_return;
    }
    // What the user produced before the draft was read wins over it.
    if (!g || !stored || !state().isEmpty())
        co_return;
    // draftFrom throws before setState is entered, so a damaged draft changes nothing in the
    // composer.
    try {
        setState(draftFrom(*stored));
    } catch (...) {
    }
}

void ComposerController::setText(const QString &text)
{
    // An unchanged text stops here, before it could announce typing or set the timer again.
    if (text == state().text)
        return;
    ComposerState next = state();
    next.text = text;
    // A label no longer whole in the text drops its mention; typing it again does not bring
    // the mention back.
    next.mentions.removeIf(
        [&](const ComposerMention &mention) { return !text.contains(mention.label); });
    setState(next);
    // During an edit the text belongs to a sent message, so it neither announces typing nor leads
    // to a draft save.
    if (next.editing)
        return;
    // Clearing the field announces nothing but still sets the timer below, so that save() can
    // clear the stored draft too.
    if (!text.trimmed().isEmpty())
        m_container.read(chatTypingProvider)->announce(m_conversationId, m_threadRootId);
    // The callback holds a bare this, which is why end() cancels the timer on disposal.
    m_draftTimer = m_container.read(appClockProvider)->singleShot(400ms, [this] { save(); });
}

void ComposerController::addMention(const ComposerMention &mention)
{
    if (state().mentions.contains(mention))
        return;
    ComposerState next = state();
    next.mentions.append(mention);
    setState(next);
    // With an edit open, save() would only write the stashed draft again, and that one has not
    // changed.
    if (!next.editing)
        save();
}

void ComposerController::removeMention(const ComposerMention &mention)
{
    ComposerState next = state();
    next.mentions.removeAll(mention);
    setState(next);
    if (!next.editing)
        save();
}

// Taken by value because the list in the state is replaced before the transfer id is read below; a
// reference to an element of that list could dangle by then.
void ComposerController::remove(ComposerAttachment attachment)
{
    const QString identity = attachmentIdentity(attachment);
    QList<ComposerAttachment> kept = state().attachments;
    kept.removeIf(
        [&](const ComposerAttachment &chosen) { return attachmentIdentity(chosen) == identity; });
    setAttachments(kept);
    if (attachment.transferId)
        m_container.read(transferControllerProvider)->cancel(*attachment.transferId);
}

void ComposerController::setAlsoInConversation(bool alsoInConversation)
{
    ComposerState next = state();
    next.alsoInConversation = alsoInConversation;
    setState(next);
}

void ComposerController::setAttachments(QList<ComposerAttachment> attachments)
{
    ComposerState next = state();
    next.attachments = std::move(attachments);
    setState(next);
    save();
}

void ComposerController::save()
{
    if (!isAlive())
        return;
    // An open edit never overwrites the draft: the composer as it was before it is stored.
    if (state().editing && !m_stashed)
        return;
    const ComposerState &draft = state().editing ? *m_stashed : state();
    std::optional<QString> value;
    // No value is written for an empty draft. Mentions alone count as empty here, so they are not
    // stored without text or a file.
    if (!draft.isEmpty())
        value = draftJson(draft);
    unawaited(writeValue(collabStoreIn(m_container), draftKey(), value), ignoreTaskError);
}

QCoro::Task<void> ComposerController::send()
{
    if (state().isEmpty())
        co_return;
    const AliveGuard g = guard();
    const ComposerState unsent = state();
    // Emptied before the outbox is awaited, so a second press cannot send the text twice.
    ComposerState emptied;
    // The thread reply choice and an open edit outlive the send; text, attachments and mentions
    // are cleared.
    emptied.alsoInConversation = unsent.alsoInConversation;
    emptied.editing = unsent.editing;
    setState(emptied);
    // A timer left over from typing would save the emptied composer and could clear the stored
    // draft before the outbox has answered.
    m_draftTimer.cancel();

    const QString encoded = unsent.encodedText().trimmed();
    OutgoingContent content;
    // A message of attachments alone leaves the text absent instead of empty.
    if (!encoded.isEmpty())
        content.text = encoded;
    content.threadRootId = m_threadRootId;
    content.alsoInConversation = unsent.alsoInConversation;
    for (const ComposerMention &mention : unsent.mentions) {
        // The everyone token names no single person, so no actor is made for it; it still travels
        // in the encoded text.
        if (mention.token != everyoneToken)
            content.mentions.append(mentionedActor(mention));
    }
    // Taken before the wait, so the draft cleared afterwards is in the cache the send began with.
    const auto cache = collabStoreIn(m_container);
    const QString key = draftKey();
    std::optional<OutboxNotSavedException> notSaved;
    auto sending = m_container.read(chatControllerProvider)
                       ->outbox()
                       .send(m_conversationId, unsent.attachments, content);
    try {
        co_await std::move(sending);
    } catch (const OutboxNotSavedException &error) {
        // This one exception is kept for the steps below; others go straight to the caller.
        notSaved = error;
    }
    if (notSaved) {
        // With the controller gone there is no state to merge into, yet the caller still gets the
        // exception.
        if (g) {
            setState(mergedBack(unsent, state()));
            // Typing during the wait may have set the timer again; the direct save makes it
            // needless.
            m_draftTimer.cancel();
            save();
        }
        throw *notSaved;
    }
    if (!g)
        co_return;
    auto deleting = writeValue(cache, key, std::nullopt);
    co_await std::move(deleting);
}

// The voice message goes to the outbox without passing through the composer's state, so text and
// files waiting there stay untouched. From that state only alsoInConversation is read.
QCoro::Task<bool> ComposerController::sendVoice(RecordedVoice voice, Conversation conversation)
{
    const AliveGuard g = guard();
    const AttachmentSpaceFinder findSpace = m_container.read(attachmentSpaceProvider);
    const auto clock = m_container.read(appClockProvider);
    // Controllers are read once the guard holds: the chat's is rebuilt with the session.
    auto finding = findSpace(conversation.spaceId);
    const std::optional<FileSpace> space = co_await std::move(finding);
    if (!space || !g)
        co_return false;
    // The file name uses local time: a recording sent at 14:05:09 ends in "-140509.m4a".
    const QDateTime now = clock->now().toLocalTime();
    PickedFile file;
    file.path = voice.path;
    file.name = QStringLiteral("nagranie-") + now.toString(QStringLiteral("yyyyMMdd-HHmmss")) +
                QStringLiteral(".m4a");
    file.sizeBytes = voice.sizeBytes;
    file.mime = voiceMime;
    auto uploading = m_container.read(transferControllerProvider)->upload(file, *space, true);
    const std::optional<Transfer> queued = co_await std::move(uploading);
    // The transfer queue keeps a copy of its own; the recording, the user's voice in a file of
    // ours, goes whether or not it was taken.
    QFile::remove(voice.path);
    if (!queued || !g)
        co_return false;
    ComposerAttachment attachment;
    // The message refers to the recording by transfer id and has no node id, since the file is
    // only queued at this point.
    attachment.transferId = queued->id;
    attachment.name = file.name;
    attachment.sizeBytes = file.sizeBytes;
    attachment.mime = voiceMime;
    QList<OutboxAttachment> attachments;
    attachments.append(attachment);
    OutgoingContent content;
    content.threadRootId = m_threadRootId;
    // Read after the upload is queued, so a choice changed during the waits still counts.
    content.alsoInConversation = state().alsoInConversation;
    content.voice = voice.note();
    auto sending = m_container.read(chatControllerProvider)
                       ->outbox()
                       .send(m_conversationId, attachments, content);
    co_await std::move(sending);
    co_return true;
}

QCoro::Task<bool> ComposerController::attachFiles(QList<PickedFile> files,
                                                  Conversation conversation)
{
    // Nothing to attach counts as success, without looking for a space.
    if (files.isEmpty())
        co_return true;
    const AliveGuard g = guard();
    const AttachmentSpaceFinder findSpace = m_container.read(attachmentSpaceProvider);
    auto finding = findSpace(conversation.spaceId);
    const std::optional<FileSpace> space = co_await std::move(finding);
    if (!space)
        co_return false;
    QCoro::Task<std::optional<Transfer>> uploading;
    std::optional<Transfer> queued;
    ComposerState next;
    ComposerAttachment attachment;
    // Each file joins the composer as its upload is queued, so typing in between stays.
    for (qsizetype i = 0; i < files.size() && g; ++i) {
        // Files are queued one after another, which keeps the attachments in the order of the
        // list.
        uploading = m_container.read(transferControllerProvider)->upload(files.at(i), *space, true);
        queued = co_await std::move(uploading);
        // The first file that is not queued ends the loop. Those before it stay attached and the
        // result is still true, because false stands for a missing space.
        if (!queued || !g)
            break;
        attachment = ComposerAttachment();
        attachment.transferId = queued->id;
        attachment.name = files.at(i).name;
        attachment.sizeBytes = files.at(i).sizeBytes;
        attachment.mime = files.at(i).mime;
        // Read anew after each wait: a copy from before it would bring back an attachment removed
        // in the meantime.
        next = state();
        next.attachments.append(attachment);
        setState(next);
        save();
    }
    co_return true;
}

void ComposerController::attachNodes(const QList<FileNode> &nodes)
{
    // The reference stays valid because the state is not replaced until setAttachments at the end.
    const QList<ComposerAttachment> &before = state().attachments;
    QList<ComposerAttachment> next = before;
    for (const FileNode &node : nodes) {
        // An attachment without a node id never equals a node's id, so a file that is still an
        // upload does not block the stored one.
        const bool attached =
            std::any_of(before.begin(), before.end(),
                        [&](const ComposerAttachment &chosen) { return chosen.nodeId == node.id; });
        if (attached)
            continue;
        ComposerAttachment attachment;
        attachment.nodeId = node.id;
        attachment.name = node.name;
        // A node of unknown size is entered with 0 bytes, one of unknown type as general binary
        // data.
        attachment.sizeBytes = node.sizeBytes.value_or(0);
        attachment.mime = node.mime.value_or(unknownMime);
        next.append(attachment);
    }
    setAttachments(next);
}

void ComposerController::startEdit(const Message &message, const QString &everyoneWord)
{
    const DecodedMentions decoded =
        decodeMentions(message.text.value_or(QString()), message.mentions, everyoneWord);
    // Going from one open edit straight to another keeps the first stash; stashing again would put
    // the edited message in place of the user's draft.
    if (!m_stashed && !state().editing)
        m_stashed = state();
    // The attachments stay empty, since saveEdit() passes on the text alone.
    ComposerState next;
    next.text = decoded.text;
    next.alsoInConversation = state().alsoInConversation;
    next.mentions = decoded.mentions;
    next.editing = message;
    setState(next);
}

QCoro::Task<void> ComposerController::saveEdit()
{
    const std::optional<Message> editing = state().editing;
    // Blank text is not saved, and the edit stays open.
    if (!editing || state().text.trimmed().isEmpty())
        co_return;
    const QString encoded = state().encodedText();
    // Both sides are compared with mentions as tokens. An unchanged text closes the edit without
    // calling the chat controller.
    if (encoded == editing->text.value_or(QString())) {
        cancelEdit();
        co_return;
    }
    const AliveGuard g = guard();
    auto saving = m_container.read(chatControllerProvider)->editMessage(*editing, encoded);
    co_await std::move(saving);
    // During the wait the user may have cancelled or opened another message; closing without the
    // id check would throw that newer edit away.
    if (g && state().editing && state().editing->id == editing->id)
        cancelEdit();
}

void ComposerController::cancelEdit()
{
    // Outside an edit nothing is stashed, so going on would replace the user's text with an empty
    // composer.
    if (!state().editing)
        return;
    const ComposerState restored = m_stashed.value_or(ComposerState());
    m_stashed.reset();
    setState(restored);
}

// The family's key has the form composerPlace() splits, so a conversation and each of its threads
// have composers of their own.
const ControllerFamily<ComposerController, QString> composerProvider(
    [](Ref &ref, const QString &key) {
        // A new session starts every composer afresh from its stored draft.
        ref.watch(collabSessionProvider);
        auto controller = std::make_unique<ComposerController>(ref.container(), key);
        ref.endOnDispose(controller.get(), &ComposerController::end);
        controller->begin();
        return controller;
    },
    ProviderOptions{false, "composer"});

} // namespace halvestra
