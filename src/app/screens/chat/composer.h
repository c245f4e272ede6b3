#pragma once

#include "features/chat/conversation/composer_state.h"
#include "features/chat/conversation/mention_query.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QVBoxLayout;

namespace halvestra {

class ComposerController;
class ComposerField;
class DesktopComposerFrame;
class MentionChips;
class MentionPicker;
class Notice;
class ProviderContainer;
class VoiceRecorderBar;

// The writing area at the foot of a conversation or thread page. Everything that outlives the
// view (the draft, the mentions, the attachments, the edit, the thread choice) lives in the
// composer state of its key; the view turns typing and presses into calls on that state and
// shows the result. The parent must already sit below a localisation scope.
class Composer : public QWidget
{
    Q_OBJECT
public:
    // onSent runs once a message is in the outbox; the pages scroll to the newest message.
    Composer(ProviderContainer &container, QString conversationId,
             std::optional<QString> threadRootId, std::function<void()> onSent,
             QWidget *parent = nullptr);

    ComposerField *field() const { return m_field; }
    DesktopComposerFrame *frame() const { return m_frame; }
    // None while no mention is being typed.
    MentionPicker *mentionPicker() const { return m_picker; }
    // None while no mention is chosen.
    MentionChips *mentionChips() const { return m_chips; }
    QWidget *editingBar() const { return m_editingBar; }
    Notice *tooLongNotice() const { return m_tooLong; }
    // None in a conversation.
    QCheckBox *alsoToConversation() const { return m_also; }
    const QString &key() const { return m_key; }
    // In the frame's place while this composer records; none otherwise.
    VoiceRecorderBar *recorderBar() const { return m_recorder; }

    // The picker's pick: the typed "@" and query become the label and a space.
    void pickMention(const ComposerMention &mention);
    // A chip's remove: the label stays as plain text without its "@".
    void removeMention(const ComposerMention &mention);

private:
    ComposerController *controller() const;
    void fieldChanged();
    void stateChanged(const ComposerState &previous, const ComposerState &next);
    void refresh();
    void showQuery(std::optional<MentionQuery> query);
    void setField(const QString &text, bool caretAtEnd);
    QCoro::Task<void> send();
    QCoro::Task<void> saveEdit();
    QCoro::Task<void> record();
    QCoro::Task<void> sendRecording();
    // The recorder bar stands in the frame's place while this composer records.
    void followRecording();

    ProviderContainer &m_container;
    QString m_id;
    std::optional<QString> m_threadRootId;
    QString m_key;
    std::function<void()> m_onSent;
    std::optional<MentionQuery> m_query;
    bool m_syncing = false;

    ComposerField *m_field;
    QWidget *m_above;
    QVBoxLayout *m_aboveColumn;
    QWidget *m_editingBar;
    MentionPicker *m_picker = nullptr;
    MentionChips *m_chips = nullptr;
    Notice *m_tooLong;
    QCheckBox *m_also = nullptr;
    DesktopComposerFrame *m_frame;
    VoiceRecorderBar *m_recorder = nullptr;
};

} // namespace halvestra
