#pragma once

#include "features/chat/conversation/composer_state.h"
#include "runtime/clock/app_clock.h"
#include "runtime/providers/controller.h"
#include "runtime/providers/provider_container.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace halvestra {

struct Conversation;
struct FileNode;
struct PickedFile;
struct RecordedVoice;

// What the user writes in one conversation or thread, kept for the whole run and mirrored into a
// draft of the local cache so that it also survives a restart. Sending goes through the outbox;
// when the outbox cannot store the message, everything comes back into the composer.
class ComposerController : public StateController<ComposerState>
{
    Q_OBJECT
public:
    ComposerController(ProviderContainer &container, QString key);
    ~ComposerController() override;

    // Schedules the restore of the stored draft.
    void begin();
    // No draft timer fires any more.
    void end();

    // After every change of the text field.
    void setText(const QString &text);
    void addMention(const ComposerMention &mention);
    void removeMention(const ComposerMention &mention);
    // Drops the attachment; its upload, if any, is cancelled.
    void remove(ComposerAttachment attachment);
    void setAlsoInConversation(bool alsoInConversation);

    // Throws OutboxNotSavedException when the outbox could not store the message; what was
    // being sent is back in the composer by then.
    QCoro::Task<void> send();
    // True once the voice message is queued; false without an attachment space or upload.
    QCoro::Task<bool> sendVoice(RecordedVoice voice, Conversation conversation);
    // False when the conversation has no attachment space.
    QCoro::Task<bool> attachFiles(QList<PickedFile> files, Conversation conversation);
    void attachNodes(const QList<FileNode> &nodes);

    // The everyone word is the interface language's.
    void startEdit(const Message &message, const QString &everyoneWord);
    // Errors of the edit reach the caller and leave the edit open.
    QCoro::Task<void> saveEdit();
    void cancelEdit();

    const QString &key() const { return m_key; }

private:
    QCoro::Task<void> restore();
    void setAttachments(QList<ComposerAttachment> attachments);
    // Stores the draft: the state put aside while an edit is open, else the current one.
    void save();
    QCoro::Task<void> writeDraft(std::optional<QString> draft);
    QString draftKey() const;

    ProviderContainer &m_container;
    QString m_key;
    QString m_conversationId;
    std::optional<QString> m_threadRootId;
    AppTimer m_draftTimer;
    // The composer as it was when an edit began.
    std::optional<ComposerState> m_stashed;
};

// One composer per key for the whole run, made anew when the signed-in session changes.
extern const ControllerFamily<ComposerController, QString> composerProvider;

} // namespace halvestra
